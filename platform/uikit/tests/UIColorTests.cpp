/*
 * Checks that named colours equal their component constructors, that colours differing only in
 * alpha compare unequal, and that CGColor returns the components a colour was built from.
 */
#include "platform/uikit/UIColor.h"

#include <gtest/gtest.h>

TEST(UIColor, NamedColoursAndEquality)
{
    EXPECT_EQ(UIColor::whiteColor(), UIColor::colorWithRed(1, 1, 1, 1));
    EXPECT_EQ(UIColor::blackColor(), UIColor::colorWithWhite(0, 1));
    EXPECT_EQ(UIColor::clearColor().alpha(), 0);
    EXPECT_NE(UIColor::colorWithRed(1, 0, 0, 1), UIColor::colorWithRed(1, 0, 0, 0.5));
    const RGBAColor components { 0.1, 0.2, 0.3, 0.4 };
    EXPECT_EQ(UIColor::colorWithCGColor(components).CGColor(), components);
}
