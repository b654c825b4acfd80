#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <string>

struct NSShadow {
    double shadowBlurRadius = 0;
    CGSize shadowOffset { 0, -3 };
    // None is black at a third of full opacity, as on the platform.
    std::optional<UIColor> shadowColor;
};

// The attributes a string carries, for the whole string.
struct NSStringAttributes {
    // None is black.
    std::optional<UIColor> foregroundColor;
    // None is the platform's default, the system font at 12 points.
    std::shared_ptr<UIFont> font;
    std::optional<NSShadow> shadow;
};

enum class NSStringDrawingOptions {
    // One line, the rectangle's origin on its baseline.
    None,
    // Lines wrapped at the rectangle's width, from its top left.
    UsesLineFragmentOrigin,
};

// An immutable string with attributes, measured and drawn with Pango: a
// character the font lacks (an emoji) comes from a fallback face, colour
// emoji from the colour emoji font. Text that is not UTF-8 is made valid.
// Measuring works on any thread; drawing is into the current image context
// and on the main thread.
class NSAttributedString {
public:
    static std::shared_ptr<NSAttributedString> create(std::string string, NSStringAttributes attributes = {});

    const std::string& string() const { return m_string; }
    const NSStringAttributes& attributes() const { return m_attributes; }
    bool isEmpty() const { return m_string.empty(); }

    // The size of the text on one line per paragraph.
    CGSize size() const;
    // Where the text's lines lie when drawn into `size` with `options`,
    // relative to the rectangle's origin; the shadow is not included.
    CGRect boundingRectWithSize(CGSize size, NSStringDrawingOptions options) const;
    // Into the current image context; nothing without one.
    void drawWithRect(CGRect rect, NSStringDrawingOptions options) const;
    // Where drawWithRect(rect, options) may put ink, the shadow included,
    // in the same coordinates as `rect`; CGRectNull for no text.
    CGRect inkRectWithRect(CGRect rect, NSStringDrawingOptions options) const;
    // One line per paragraph from `point`, its top left.
    void drawAtPoint(CGPoint point) const;

private:
    NSAttributedString(std::string string, NSStringAttributes attributes);

    std::shared_ptr<UIFont> font() const;

    std::string m_string;
    NSStringAttributes m_attributes;
};
