#include "Vorn/AttributedLabelNode.h"

#include "platform/foundation/Dispatch.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<AttributedLabelNode> AttributedLabelNode::create(CGSize size)
{
    return std::shared_ptr<AttributedLabelNode>(new AttributedLabelNode(size));
}

AttributedLabelNode::AttributedLabelNode(CGSize size)
    : SKSpriteNode(nullptr, UIColor::clearColor(), size)
{
}

void AttributedLabelNode::setAttributedString(std::shared_ptr<NSAttributedString> attributedString)
{
    m_attributedString = std::move(attributedString);
    draw();
}

void AttributedLabelNode::draw()
{
    assertMainThread("AttributedLabelNode::draw");
    if (!m_attributedString || m_attributedString->isEmpty()) {
        setTexture(nullptr);
        return;
    }
    // The image context has y running down from the top already, which is
    // what the text is laid out in.
    const CGSize size = unscaledSize();
    UIGraphicsBeginImageContextWithOptions(size, CGContext::Opaque::No, UIScreen::mainScreen()->scale());
    if (!UIGraphicsGetCurrentContext()) {
        UIGraphicsEndImageContext();
        return;
    }
    const double textHeight = m_attributedString->boundingRectWithSize(size, NSStringDrawingOptions::UsesLineFragmentOrigin).size.height;
    m_attributedString->drawWithRect(CGRectMake(size.width / 2, (size.height - textHeight) / 2, size.width, textHeight), NSStringDrawingOptions::UsesLineFragmentOrigin);
    setTexture(SKTexture::textureWithImage(UIGraphicsGetImageFromCurrentImageContext()));
    UIGraphicsEndImageContext();
}
