#include "platform/uikit/ScreenshotWriter.h"

#include "framework/tests/RootScreenFixture.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class ScreenshotWriterTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        run("globalThis.root = " + std::to_string(rootTag));
    }

    std::shared_ptr<UIImage> screenshot()
    {
        const auto path = std::filesystem::temp_directory_path() / "vorn-screenshot-writer-test.png";
        if (!ScreenshotWriter(path.string()).write())
            return nullptr;
        auto shot = UIImage::imageWithContentsOfFile(path.string());
        std::filesystem::remove(path);
        return shot;
    }

    void expectDeepChainDrawnAndDropped(int depth);
};

} // namespace

// A chain of views deeper than any call stack, made by JavaScript apart from
// the window and then put into it: it joins the window, is laid out, drawn
// and dropped without anything walking it by recursion.
void ScreenshotWriterTest::expectDeepChainDrawnAndDropped(int depth)
{
    run(R"({
        globalThis.top = host.views.create("View");
        let link = top;
        for (let i = 0; i < )" + std::to_string(depth) + R"(; i++) {
            const next = host.views.create("View");
            host.views.insertChild(link, next, 0);
            link = next;
        }
        globalThis.bottom = link;
        host.views.update(bottom, { backgroundColor: "red" });
        host.views.setFrame(bottom, 10, 10, 20, 20);
        host.views.insertChild(root, top, 0);
    })");
    env.runUntilIdle();
    auto bottom = bridge->uiManager()->viewForReactTag(static_cast<int>(run("bottom").asNumber()));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->window(), window);
    EXPECT_EQ(bottom->convertRect(bottom->bounds(), nullptr), CGRectMake(10, 10, 20, 20));

    auto shot = screenshot();
    ASSERT_NE(shot, nullptr);
    const double scale = UIScreen::mainScreen()->scale();
    EXPECT_EQ(shot->CGImage()->colorAt(20 * scale, 20 * scale), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(shot->CGImage()->colorAt(40 * scale, 40 * scale), (RGBAColor { 1, 1, 1, 1 }));

    std::weak_ptr<UIView> weakBottom = bottom;
    bottom.reset();
    run("host.views.drop(top)");
    env.runUntilIdle();
    EXPECT_TRUE(weakBottom.expired());
    EXPECT_TRUE(rootView->subviews().empty());
}

TEST_F(ScreenshotWriterTest, ADeepChainOfViewsFromJavaScriptIsDrawnAndDropped)
{
    expectDeepChainDrawnAndDropped(200'000);
}

// With tracking on, every view of the chain gets a tracker that measures it
// from its parent's. A chain this deep already overflowed the stack in the
// window moves; deeper ones (200,000 was tried) take minutes under the
// sanitizers on a busy machine, past a test's time limit.
TEST_F(ScreenshotWriterTest, ADeepTrackedChainOfViewsFromJavaScriptIsDrawnAndDropped)
{
    run("host.modules.ViewUtils.runLaunchTasks()");
    env.runUntilIdle();
    expectDeepChainDrawnAndDropped(20'000);
}
