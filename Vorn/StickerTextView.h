#pragma once

#include "platform/graphics/RGBAColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// "StickerTextView": its text drawn once per change of `text` as a sticker
// (green letters with a white outline and a soft shadow), centred in the
// view. The drawing is made and prepared for display on the global queue,
// one at a time, and installed on the main queue. Texts set while a drawing
// waits to start replace it, so a burst of changes costs one drawing or two;
// only the drawing of the latest `text` is installed, so a slower older one
// never shows stale text. Main thread.
class StickerTextView : public UIView {
public:
    static constexpr const char* kFontName = "MuseoSans-900";
    static constexpr double kDefaultFontSize = 32;
    static constexpr RGBAColor kTextColor { 0.18, 1, 0.04, 1 };
    // Of the font size.
    static constexpr double kOutlineThickness = 0.15;
    static constexpr int kOutlineAngleStep = 10;
    static constexpr double kShadowOpacity = 0.3;
    static constexpr double kShadowRadius = 4;
    static constexpr CGSize kShadowOffset { 0, 1 };

    static std::shared_ptr<StickerTextView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "StickerTextView"; }

    const std::string& text() const { return m_text; }
    // Draws again; none (a null prop) is the empty text.
    void setText(std::optional<std::string> text);
    double fontSize() const { return m_fontSize; }
    // Used from the next `text`; none (a null prop) is kDefaultFontSize.
    void setFontSize(std::optional<double> fontSize);
    // The image view showing the installed drawing; null from the start of a
    // drawing until it is installed.
    const std::shared_ptr<UIImageView>& img() const { return m_img; }

    void renderSticker();
    // The outlined picture of `text` at `fontSize` points, as a drawing makes
    // it: the empty image for a size that gives no font. Any thread.
    static std::shared_ptr<UIImage> drawing(const std::string& text, double fontSize, double scale);
    // Drawings handed to the global queue so far.
    uint64_t drawingsStarted() const { return m_drawingsStarted; }

private:
    // What one drawing needs, read on the main thread.
    struct Request {
        std::string text;
        double fontSize;
        double scale;
        uint64_t generation;
    };

    explicit StickerTextView(CGRect frame);

    void startDrawing();
    void install(std::shared_ptr<UIImage> image, uint64_t generation);

    std::string m_text;
    double m_fontSize = kDefaultFontSize;
    std::shared_ptr<UIImageView> m_img;
    // Counts texts set; a prepared image from an older one is dropped.
    uint64_t m_generation = 0;
    // The latest text not yet handed to the global queue.
    std::optional<Request> m_pending;
    bool m_startScheduled = false;
    bool m_drawing = false;
    uint64_t m_drawingsStarted = 0;
};
