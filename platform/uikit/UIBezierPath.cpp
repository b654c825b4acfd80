/*
 * Builds the path by forwarding moves, lines and curves to an AnimationPath. Lines and curves are
 * dropped while the path is still empty, so a move must come first.
 */
#include "platform/uikit/UIBezierPath.h"

std::shared_ptr<UIBezierPath> UIBezierPath::create()
{
    return std::make_shared<UIBezierPath>();
}

void UIBezierPath::moveToPoint(CGPoint point)
{
    m_path.moveTo(point);
}

void UIBezierPath::addLineToPoint(CGPoint point)
{
    if (!isEmpty())
        m_path.lineTo(point);
}

void UIBezierPath::addCurveToPoint(CGPoint end, CGPoint controlPoint1, CGPoint controlPoint2)
{
    if (!isEmpty())
        m_path.curveTo(end, controlPoint1, controlPoint2);
}

CGPoint UIBezierPath::currentPoint() const
{
    return isEmpty() ? CGPointZero : m_path.elements.back().end;
}
