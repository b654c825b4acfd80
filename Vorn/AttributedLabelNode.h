#pragma once

#include "platform/spritekit/SKSpriteNode.h"
#include "platform/uikit/NSAttributedString.h"

#include <memory>

// A sprite that shows an attributed string: the text is drawn into the
// sprite's texture at the screen's scale, vertically centred and starting
// at the sprite's centre line, so that the centre is where the text begins.
class AttributedLabelNode : public SKSpriteNode {
public:
    // No texture, the clear colour, and no string.
    static std::shared_ptr<AttributedLabelNode> create(CGSize size);

    const std::shared_ptr<NSAttributedString>& attributedString() const { return m_attributedString; }
    // Redraws the texture at once.
    void setAttributedString(std::shared_ptr<NSAttributedString> attributedString);

    // No string, or an empty one, leaves no texture; a size no bitmap can
    // be made for leaves the texture as it was. Main thread.
    virtual void draw();

protected:
    explicit AttributedLabelNode(CGSize size);

private:
    std::shared_ptr<NSAttributedString> m_attributedString;
};
