/*
 * Renders one wrapped text layer on the main thread again and again while three threads run text
 * layout at many font sizes and read a pixel of a shared image. The sampled pixels of every later
 * render must match the first render. renderText draws the layer into a 200 × 100 point bitmap at
 * scale 2 with a transparent background and returns the image.
 */
#include "platform/quartzcore/LayerRenderer.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSLayoutManager.h"
#include "platform/quartzcore/CATextLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::shared_ptr<CGImage> renderText(const CALayer& root)
{
    auto context = CGContext::createBitmap({ 200, 100 }, 2, CGContext::Opaque::No);
    LayerRenderer::render(root, context->cairo());
    return context->makeImage();
}

} // namespace

// Text layers draw through Pango on the main thread while other threads lay
// text out with new fonts and read a shared image; each drawing comes out as
// the first one did.
TEST(LayerRendererConcurrency, TextDrawsWhileOtherThreadsLayOutAndReadImages)
{
    TestEnvironment env;
    auto root = CATextLayer::create();
    root->setFrame(CGRectMake(0, 0, 200, 100));
    root->setString("Drawn while measured elsewhere");
    root->setFontSize(18);
    root->setWrapped(true);
    const auto first = renderText(*root);
    const RGBAColor corner = first->colorAt(0, 0);

    std::vector<std::thread> threads;
    for (int thread = 0; thread < 3; ++thread) {
        // Each thread holds its own copy of the shared_ptr to the first image and of the corner
        // colour. Font sizes run 12–31.5, 52–71.5 and 92–111.5 for threads 0, 1 and 2, so no two
        // threads ask for the same size.
        threads.emplace_back([thread, first, corner] {
            for (int index = 0; index < 40; ++index) {
                auto container = NSTextContainer::create(CGSizeMake(120, 1000));
                auto manager = NSLayoutManager::create();
                manager->addTextContainer(container);
                manager->setTextStorage(NSTextStorage::create("Measured text " + std::to_string(index),
                    UIFont::systemFontOfSize(12 + thread * 40 + index * 0.5)));
                EXPECT_GT(manager->usedRectForTextContainer(container).size.width, 0);
                EXPECT_EQ(first->colorAt(0, 0), corner);
            }
        });
    }
    int differences = 0;
    for (int round = 0; round < 10; ++round) {
        const auto again = renderText(*root);
        // Samples every seventh row and every third column of each of the ten renders.
        for (size_t y = 0; y < again->height(); y += 7)
            for (size_t x = 0; x < again->width(); x += 3)
                differences += again->colorAt(x, y) == first->colorAt(x, y) ? 0 : 1;
    }
    // The threads are joined before the count is checked, so the renders above may overlap any
    // part of their layout work.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(differences, 0);
}
