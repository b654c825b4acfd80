/*
 * Factory functions build a UIColor from components, a grey level or an RGBAColor, and there is a
 * stream printer. Each named colour goes through colorWithWhite: white is level 1 and black level
 * 0, both opaque.
 */
#include "platform/uikit/UIColor.h"

#include <ostream>

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return UIColor({ red, green, blue, alpha });
}

UIColor UIColor::colorWithWhite(double white, double alpha)
{
    // A grey puts one level in all three channels: 0.5 gives (0.5, 0.5, 0.5, alpha).
    return UIColor({ white, white, white, alpha });
}

UIColor UIColor::colorWithCGColor(const RGBAColor& color)
{
    return UIColor(color);
}

UIColor UIColor::whiteColor()
{
    return colorWithWhite(1, 1);
}

UIColor UIColor::blackColor()
{
    return colorWithWhite(0, 1);
}

UIColor UIColor::clearColor()
{
    return colorWithWhite(0, 0);
}

std::ostream& operator<<(std::ostream& out, const UIColor& color)
{
    // Prints red, green, blue, alpha in that order, e.g. UIColor(1, 1, 1, 1) for whiteColor.
    return out << "UIColor(" << color.red() << ", " << color.green() << ", " << color.blue() << ", " << color.alpha() << ")";
}
