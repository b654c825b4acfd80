#include "Vorn/AttributedLabelNode.h"

#include "platform/foundation/Dispatch.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>

namespace {

// Antialiasing may shade a pixel next to the glyphs' extents.
constexpr double kAntialiasPixels = 1;

} // namespace

std::shared_ptr<AttributedLabelNode> AttributedLabelNode::create(CGSize size)
{
    return std::shared_ptr<AttributedLabelNode>(new AttributedLabelNode(size));
}

AttributedLabelNode::AttributedLabelNode(CGSize size)
    : SKSpriteNode(nullptr, UIColor::clearColor(), size)
    , m_layoutSize(size)
{
}

void AttributedLabelNode::setAttributedString(std::shared_ptr<NSAttributedString> attributedString, Drawing drawing)
{
    m_attributedString = std::move(attributedString);
    if (drawing == Drawing::Now)
        draw();
}

std::shared_ptr<AttributedLabelNode> AttributedLabelNode::copy() const
{
    auto copy = create(m_layoutSize);
    copy->m_attributedString = m_attributedString;
    copy->showPictureOf(*this);
    return copy;
}

void AttributedLabelNode::showPictureOf(const AttributedLabelNode& other)
{
    setTexture(other.texture());
    setColor(other.color());
    setSize(CGSizeMake(other.unscaledSize().width * xScale(), other.unscaledSize().height * yScale()));
    setAnchorPoint(other.anchorPoint());
}

AttributedLabelNode::InkedPixels AttributedLabelNode::inkedPixels(CGRect textRect, double scale) const
{
    const CGRect ink = m_attributedString->inkRectWithRect(textRect, NSStringDrawingOptions::UsesLineFragmentOrigin);
    if (CGRectIsNull(ink) || !(scale > 0) || !std::isfinite(scale))
        return { CGRectZero, 0, 0 };
    // On the pixel grid of a bitmap of the whole layout size, so that the
    // pixels are those a drawing of the whole size would have.
    const double left = std::max(0.0, std::floor(CGRectGetMinX(ink) * scale) - kAntialiasPixels);
    const double top = std::max(0.0, std::floor(CGRectGetMinY(ink) * scale) - kAntialiasPixels);
    const double right = std::min(std::ceil(m_layoutSize.width * scale), std::ceil(CGRectGetMaxX(ink) * scale) + kAntialiasPixels);
    const double bottom = std::min(std::ceil(m_layoutSize.height * scale), std::ceil(CGRectGetMaxY(ink) * scale) + kAntialiasPixels);
    if (!(right > left) || !(bottom > top))
        return { CGRectZero, 0, 0 };
    return { CGRectMake(left / scale, top / scale, (right - left) / scale, (bottom - top) / scale), right - left, bottom - top };
}

void AttributedLabelNode::cover(CGRect points)
{
    setSize(CGSizeMake(points.size.width * xScale(), points.size.height * yScale()));
    // The layout size runs down from its top; the sprite's anchor up from its bottom.
    setAnchorPoint({ (m_layoutSize.width / 2 - points.origin.x) / points.size.width,
        (CGRectGetMaxY(points) - m_layoutSize.height / 2) / points.size.height });
}

void AttributedLabelNode::draw()
{
    assertMainThread("AttributedLabelNode::draw");
    if (!m_attributedString || m_attributedString->isEmpty()) {
        setTexture(nullptr);
        return;
    }
    const CGSize size = m_layoutSize;
    const double scale = UIScreen::mainScreen()->scale();
    const double textHeight = m_attributedString->boundingRectWithSize(size, NSStringDrawingOptions::UsesLineFragmentOrigin).size.height;
    const CGRect textRect = CGRectMake(size.width / 2, (size.height - textHeight) / 2, size.width, textHeight);
    const InkedPixels inked = inkedPixels(textRect, scale);
    if (inked.width == 0) {
        setTexture(nullptr);
        return;
    }
    // A bitmap gets the size in points times the scale, rounded up: a
    // quarter pixel less keeps a whole number from rounding past itself.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake((inked.width - 0.25) / scale, (inked.height - 0.25) / scale), CGContext::Opaque::No, scale);
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return;
    }
    // The image context has y running down from the top already, which is
    // what the text is laid out in.
    context->translateBy(-inked.points.origin.x, -inked.points.origin.y);
    m_attributedString->drawWithRect(textRect, NSStringDrawingOptions::UsesLineFragmentOrigin);
    setTexture(SKTexture::textureWithImage(UIGraphicsGetImageFromCurrentImageContext()));
    UIGraphicsEndImageContext();
    cover(inked.points);
}
