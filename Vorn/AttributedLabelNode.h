#pragma once

#include "platform/spritekit/SKSpriteNode.h"
#include "platform/uikit/NSAttributedString.h"

#include <memory>

// A sprite that shows an attributed string: the text is laid out in the
// size the node was made with, centred on the node, vertically centred and
// starting at the node's centre line, so that the centre is where the text
// begins. Only the part of that size the text inks is drawn, at the screen's
// scale and on its pixel grid: the texture costs memory for the text, not
// for the size, and the sprite (its size and anchor point) covers just that
// part, so the same pixels reach the screen.
class AttributedLabelNode : public SKSpriteNode {
public:
    // No texture, the clear colour, and no string.
    static std::shared_ptr<AttributedLabelNode> create(CGSize size);

    const std::shared_ptr<NSAttributedString>& attributedString() const { return m_attributedString; }
    enum class Drawing { Now, Later };
    // Redraws the texture at once, or leaves the one it has until `draw` or
    // `showPictureOf` is called.
    void setAttributedString(std::shared_ptr<NSAttributedString> attributedString, Drawing drawing = Drawing::Now);
    // The size the text is laid out in.
    CGSize layoutSize() const { return m_layoutSize; }
    // A label that shows the same string with this one's texture, drawn
    // once for both; no position, body or actions.
    std::shared_ptr<AttributedLabelNode> copy() const;
    // Shows `other`'s texture, as drawn for the same string, in place of drawing it again.
    void showPictureOf(const AttributedLabelNode& other);

    // No string, or one that inks nothing, leaves no texture; a size no
    // bitmap can be made for leaves the texture as it was. Main thread.
    virtual void draw();

protected:
    explicit AttributedLabelNode(CGSize size);

private:
    // The pixels of the layout size the text inks, and the rectangle in
    // points they cover; empty when it inks none.
    struct InkedPixels {
        CGRect points;
        double width;
        double height;
    };
    InkedPixels inkedPixels(CGRect textRect, double scale) const;
    // The sprite covers `points` of the layout size, its anchor on the centre.
    void cover(CGRect points);

    const CGSize m_layoutSize;
    std::shared_ptr<NSAttributedString> m_attributedString;
};
