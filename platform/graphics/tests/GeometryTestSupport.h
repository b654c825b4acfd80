/*
 * Each coordinate of a point, or each origin and size field of a rect, must lie within 1e-9 of the
 * expected value. A failure prints the whole actual value.
 */
#pragma once

#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>

// Geometry that went through transforms is compared within a tolerance.
inline void expectNear(CGPoint actual, CGPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual;
}

inline void expectNear(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << actual;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << actual;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << actual;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << actual;
}
