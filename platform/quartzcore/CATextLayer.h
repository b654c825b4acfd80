#pragma once

#include "platform/graphics/RGBAColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/quartzcore/CALayer.h"

#include <memory>
#include <string>

typedef struct _cairo cairo_t;

// The alignment names the platform's string-typed interfaces take.
inline constexpr const char* kCAAlignmentNatural = "natural";
inline constexpr const char* kCAAlignmentLeft = "left";
inline constexpr const char* kCAAlignmentRight = "right";
inline constexpr const char* kCAAlignmentCenter = "center";

// A layer that draws a string through Pango, from the top of its bounds
// and clipped to them: on one line per paragraph, or wrapped at the bounds'
// width. The font gives the family and weight, fontSize the size.
class CATextLayer : public CALayer {
public:
    enum class AlignmentMode { Natural, Left, Center, Right };

    static std::shared_ptr<CATextLayer> create();

    const std::string& string() const { return m_string; }
    void setString(std::string text) { m_string = std::move(text); }
    // Null is the system font.
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont> font) { m_font = std::move(font); }
    // In points; a size that is not positive, finite and at most
    // UIFont::kMaximumPointSize draws nothing.
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    const RGBAColor& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const RGBAColor& color) { m_foregroundColor = color; }
    AlignmentMode alignmentMode() const { return m_alignmentMode; }
    void setAlignmentMode(AlignmentMode mode) { m_alignmentMode = mode; }
    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped) { m_wrapped = wrapped; }

    std::shared_ptr<CALayer> presentationLayer() const override;

    // Into `cairo`, whose user space is the layer's bounds, with the colour's
    // alpha times `opacity`.
    void drawText(cairo_t* cairo, double opacity) const;

private:
    CATextLayer() = default;

    std::string m_string;
    std::shared_ptr<UIFont> m_font;
    double m_fontSize = 36;
    RGBAColor m_foregroundColor { 1, 1, 1, 1 };
    AlignmentMode m_alignmentMode = AlignmentMode::Natural;
    bool m_wrapped = false;
};
