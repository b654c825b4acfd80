/*
 * Lays out the same 80 strings on four threads at once and checks that each thread gets exactly
 * the line counts and used rects that a single thread got first. While the threads measure, they
 * also create fonts at many distinct sizes. Each measure call builds its own container, manager
 * and storage, so the threads share only what UIFont keeps between calls.
 */
#include "platform/graphics/NSLayoutManager.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Measurement {
    std::size_t lines = 0;
    CGRect used;
};

// Uses a 200-point width, unbounded height and no padding. It counts the line fragments one
// callback at a time and then reads the container's used rect; neither value is rounded before it
// is compared.
Measurement measure(const std::string& text, double pointSize, UIFontWeight weight)
{
    auto container = NSTextContainer::create(CGSizeMake(200, std::numeric_limits<double>::max()));
    container->setLineFragmentPadding(0);
    auto manager = NSLayoutManager::create();
    manager->addTextContainer(container);
    manager->setTextStorage(NSTextStorage::create(text, UIFont::systemFontOfSize(pointSize, weight)));
    Measurement result;
    manager->enumerateLineFragmentsForGlyphRange(manager->glyphRangeForTextContainer(container),
        [&](CGRect, CGRect, const std::shared_ptr<NSTextContainer>&, NSRange, bool&) { ++result.lines; });
    result.used = manager->usedRectForTextContainer(container);
    return result;
}

std::string textFor(int index)
{
    return "Thread-safe text number " + std::to_string(index) + " lays out \xF0\x9F\x98\x80 the same on every thread.";
}

} // namespace

// Threads that create fonts (past the cache's limit) and lay text out at the
// same time get the results a single thread gets.
TEST(NSLayoutManagerConcurrency, ThreadsShareFontsAndPangoSafely)
{
    TestEnvironment env;
    constexpr int kThreads = 4;
    constexpr int kCases = 80;
    // Sizes run from 10 points at index 0 to 29.75 at index 79, and the weight alternates between
    // regular and bold. Every thread therefore measures the same 80 font settings that the serial
    // pass did.
    auto sizeFor = [](int index) { return 10 + index * 0.25; };
    auto weightFor = [](int index) { return index % 2 ? UIFontWeightBold : UIFontWeightRegular; };

    // The reference is computed on this thread before any worker starts, so it cannot be disturbed
    // by concurrency.
    std::vector<Measurement> expected;
    for (int index = 0; index < kCases; ++index)
        expected.push_back(measure(textFor(index), sizeFor(index), weightFor(index)));

    // Sized before the threads start, so the outer vector never reallocates. Each thread appends
    // only to its own inner vector, which needs no lock.
    std::vector<std::vector<Measurement>> results(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // thread is captured by value because the loop variable changes before the worker runs.
        threads.emplace_back([&, thread] {
            for (int index = 0; index < kCases; ++index) {
                // Distinct sizes on every thread fill the font cache past its limit.
                UIFont::systemFontOfSize(30 + (thread * kCases + index) * 0.125);
                results[thread].push_back(measure(textFor(index), sizeFor(index), weightFor(index)));
            }
        });
    }
    // Every worker must finish before its results are read.
    for (auto& thread : threads)
        thread.join();

    for (int thread = 0; thread < kThreads; ++thread) {
        ASSERT_EQ(results[thread].size(), std::size_t { kCases });
        for (std::size_t index = 0; index < results[thread].size(); ++index) {
            const Measurement& expect = expected[index];
            // Exact equality, with no tolerance: any difference in shaping between threads fails.
            // The thread and index are printed to locate it.
            EXPECT_EQ(results[thread][index].lines, expect.lines) << thread << " " << index;
            EXPECT_EQ(results[thread][index].used, expect.used) << thread << " " << index;
        }
    }
}
