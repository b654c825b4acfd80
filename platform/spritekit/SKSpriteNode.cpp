/*
 * Factories wrap each sprite in a shared_ptr. m_size holds the unscaled size, and size() and
 * setSize() convert it to and from the drawn size by the node's scale per axis.
 */
#include "platform/spritekit/SKSpriteNode.h"

#include "platform/spritekit/SKTexture.h"

std::shared_ptr<SKSpriteNode> SKSpriteNode::create()
{
    return std::shared_ptr<SKSpriteNode>(new SKSpriteNode(nullptr, UIColor::clearColor(), CGSizeZero));
}

std::shared_ptr<SKSpriteNode> SKSpriteNode::spriteNodeWithTexture(std::shared_ptr<SKTexture> texture)
{
    const CGSize size = texture ? texture->size() : CGSizeZero;
    return std::shared_ptr<SKSpriteNode>(new SKSpriteNode(std::move(texture), UIColor::whiteColor(), size));
}

std::shared_ptr<SKSpriteNode> SKSpriteNode::spriteNodeWithColor(UIColor color, CGSize size)
{
    return std::shared_ptr<SKSpriteNode>(new SKSpriteNode(nullptr, color, size));
}

SKSpriteNode::SKSpriteNode(std::shared_ptr<SKTexture> texture, UIColor color, CGSize size)
    : m_texture(std::move(texture))
    , m_color(color)
    , m_size(size)
{
}

CGSize SKSpriteNode::size() const
{
    // An unscaled 10 × 20 at xScale 2 and yScale 0.5 reports 20 × 10.
    return { m_size.width * xScale(), m_size.height * yScale() };
}

void SKSpriteNode::setSize(CGSize size)
{
    // A zero scale keeps no information about the size asked for: it is stored as given.
    m_size.width = xScale() != 0 ? size.width / xScale() : size.width;
    m_size.height = yScale() != 0 ? size.height / yScale() : size.height;
}

CGRect SKSpriteNode::frame() const
{
    const CGSize drawn = size();
    // A negative scale gives a negative width or height. Standardizing turns it into a positive
    // rectangle, so width −20 with anchor 0.5 spans position.x − 10 to + 10.
    return CGRectStandardize(CGRectMake(position().x - drawn.width * m_anchorPoint.x, position().y - drawn.height * m_anchorPoint.y, drawn.width, drawn.height));
}
