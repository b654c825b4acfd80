#pragma once

#include "platform/graphics/UIFont.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>

enum class NSTextAlignment { Natural, Left, Center, Right };

// A view that shows text: its layer is a CATextLayer, drawn from the top of
// the bounds and wrapped at their width. Main thread.
class UILabel : public UIView {
public:
    static constexpr double kDefaultFontSize = 17;

    static std::shared_ptr<UILabel> create(CGRect frame = CGRectZero);
    // A label of that text, font, colour and alignment, as the system's
    // sheets and alerts lay theirs out.
    static std::shared_ptr<UILabel> create(CGRect frame, std::string text, std::shared_ptr<UIFont> font, UIColor color, NSTextAlignment alignment);
    // The height `text` takes in `font` wrapped at `width`, in whole points.
    static double wrappedHeight(const std::string& text, const std::shared_ptr<UIFont>& font, double width);

    std::string className() const override { return "UILabel"; }

    const std::string& text() const;
    void setText(std::string text);
    // Black by default; none resets it.
    UIColor textColor() const;
    void setTextColor(std::optional<UIColor> color);
    // The system font at kDefaultFontSize by default; null resets it.
    std::shared_ptr<UIFont> font() const;
    void setFont(std::shared_ptr<UIFont> font);
    NSTextAlignment textAlignment() const;
    void setTextAlignment(NSTextAlignment alignment);

private:
    explicit UILabel(CGRect frame);
    CATextLayer& textLayer() const { return static_cast<CATextLayer&>(*layer()); }
};
