#pragma once

#include "platform/spritekit/SKNode.h"
#include "platform/uikit/UIColor.h"

#include <memory>

class SKTexture;

// A node that draws a texture, or a rectangle of its colour when it has no
// texture, with its anchor point on its position (centred, at first). size() is the drawn size, scale
// included, as SpriteKit reports it; setSize() takes one in the same terms.
class SKSpriteNode : public SKNode {
public:
    // No texture, the clear colour, size 0 × 0.
    static std::shared_ptr<SKSpriteNode> create();
    // Sized as the texture, colour white; a null texture gives size 0 × 0.
    static std::shared_ptr<SKSpriteNode> spriteNodeWithTexture(std::shared_ptr<SKTexture> texture);
    static std::shared_ptr<SKSpriteNode> spriteNodeWithColor(UIColor color, CGSize size);

    const std::shared_ptr<SKTexture>& texture() const { return m_texture; }
    // Keeps the size.
    void setTexture(std::shared_ptr<SKTexture> texture) { m_texture = std::move(texture); }
    const UIColor& color() const { return m_color; }
    void setColor(UIColor color) { m_color = color; }
    CGSize size() const;
    void setSize(CGSize size);
    // The size before scaling.
    CGSize unscaledSize() const { return m_size; }
    // Where the position lies in the drawn rectangle, in unit coordinates
    // from its bottom left: (0.5, 0.5) at first.
    CGPoint anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(CGPoint anchorPoint) { m_anchorPoint = anchorPoint; }
    // The drawn rectangle in the parent's coordinates, before rotation.
    CGRect frame() const;

protected:
    SKSpriteNode(std::shared_ptr<SKTexture> texture, UIColor color, CGSize size);

private:
    std::shared_ptr<SKTexture> m_texture;
    UIColor m_color;
    CGSize m_size;
    CGPoint m_anchorPoint { 0.5, 0.5 };
};
