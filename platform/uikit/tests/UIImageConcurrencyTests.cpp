/*
 * Checks that asynchronous preparation calls each handler exactly once from a pool thread. An
 * image with a bitmap comes back on that same bitmap, and one without a bitmap comes back as none.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The completion runs on a thread of the global queue; the test's own
// thread is the main one and waits for the pool with runUntilIdle.
TEST(UIImagePreparation, CompletesOffTheMainThreadWithTheSameBitmap)
{
    TestEnvironment env;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 3);
    // 6 x 3 pixels at scale 3 make a 2 x 1 point image.
    auto image = UIImage::imageWithCGImage(CGImage::create(surface), 3);
    cairo_surface_destroy(surface);

    std::shared_ptr<UIImage> prepared;
    // Starts true, and emptyPrepared starts non-null, so the checks below fail unless the handlers
    // ran and overwrote them.
    std::atomic<bool> onMain { true };
    std::atomic<int> calls { 0 };
    image->prepareForDisplayWithCompletionHandler([&](std::shared_ptr<UIImage> result) {
        onMain = isMainThread();
        prepared = std::move(result);
        ++calls;
    });
    std::shared_ptr<UIImage> emptyPrepared = image;
    UIImage::create()->prepareForDisplayWithCompletionHandler([&](std::shared_ptr<UIImage> result) {
        emptyPrepared = std::move(result);
        ++calls;
    });
    env.runUntilIdle();

    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(onMain);
    ASSERT_TRUE(prepared);
    // The same CGImage pointer: this path hands back the existing bitmap rather than a copy of it.
    EXPECT_EQ(prepared->CGImage(), image->CGImage());
    EXPECT_EQ(prepared->size(), CGSizeMake(2, 1));
    EXPECT_FALSE(emptyPrepared) << "an image without a bitmap prepares to none";
    EXPECT_EQ(UIImage::create()->size(), CGSizeZero);
}

} // namespace
