/*
 * Drives ColorfulView through the bridge: JavaScript mounts it with props, and the tests read the
 * TintmereGradientView it creates and the colour settings recorded on it. They cover that speed
 * and noise are handed over swapped and wait for the colours, how colour lists are parsed, null
 * and bad props, drawing, and release on unmount. The fixture's JavaScript `mount` keeps the new
 * tag in the global `tag`, which `update` and `attemptUpdate` address.
 */
#include "Vorn/ColorfulView.h"

#include "framework/tests/RootScreenFixture.h"
#include "framework/UIManager.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CIColor.h"
#include "platform/uikit/UIWindow.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Transition = TintmereGradientView::Transition;
using Repeat = TintmereGradientView::Repeat;

// Reference colours that parsed lists are compared against.
const UIColor kRed = UIColor::colorWithRed(1, 0, 0, 1);
const UIColor kBlue = UIColor::colorWithRed(0, 0, 1, 1);

// A 390 x 844 key window whose root screen shows the bundle's root view.
// JavaScript's `mount(props)` places a 390 x 200 ColorfulView at the top of
// it and keeps its tag in `tag`.
class ColorfulViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        // rootTag is spliced into the script. `mount` creates the view, inserts it at index 0 of
        // the root and gives it a 390 x 200 frame.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.mount = (props) => {
                const tag = host.views.create("ColorfulView", props);
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, 0, 390, 200);
                return tag;
            };
        )");
    }

    std::shared_ptr<ColorfulView> mount(const std::string& props)
    {
        const auto tag = run("globalThis.tag = mount(" + props + ")");
        // The JavaScript number is cast to int to look up the native view; a tag of another view
        // type makes the cast yield null.
        return std::dynamic_pointer_cast<ColorfulView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    void update(const std::string& props) { run("host.views.update(tag, " + props + ")"); }

    // The error JavaScript gets for the update, or "no error".
    std::string attemptUpdate(const std::string& props)
    {
        return run("attempt(() => host.views.update(tag, " + props + "))").asString();
    }
};

TEST_F(ColorfulViewTest, SpeedAndNoiseWaitForTheColoursAndReachThePackageSwapped)
{
    auto view = mount("{ speed: 2, noise: 0.5 }");
    ASSERT_TRUE(view);
    // Speed and noise alone create no gradient view; only a colour list does.
    EXPECT_TRUE(view->subviews().empty()) << "nothing before the colours";
    EXPECT_FALSE(view->gradientView());
    EXPECT_FALSE(view->propsColors());

    update("{ colors: ['red', 'blue'] }");
    const auto gradient = view->gradientView();
    ASSERT_TRUE(gradient);
    EXPECT_EQ(view->subviews(), std::vector<std::shared_ptr<UIView>> { gradient });
    // Swapped: speed 2 becomes the gradient's noise, and noise 0.5 its speed.
    EXPECT_EQ(gradient->noise(), 2) << "the speed prop drives the package's noise";
    EXPECT_EQ(gradient->speed(), 0.5) << "and the noise prop its speed";
    ASSERT_TRUE(gradient->lastColorSetting());
    EXPECT_EQ(gradient->lastColorSetting()->colors, (std::vector { kRed, kBlue }));
    EXPECT_EQ(gradient->lastColorSetting()->transition, Transition::Animated);
    EXPECT_EQ(gradient->lastColorSetting()->repeat, Repeat::On);
    EXPECT_EQ(gradient->colorSettingCount(), 1);

    // Pinned to the four edges, so it follows the view's size.
    EXPECT_FALSE(gradient->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(view->constraints().size(), 4u);
    // The constraints take effect only once queued work runs, so the frame is checked after
    // running until idle.
    env.runUntilIdle();
    EXPECT_EQ(gradient->frame(), CGRectMake(0, 0, 390, 200));
    run("host.views.setFrame(tag, 0, 0, 300, 120)");
    EXPECT_EQ(gradient->frame(), CGRectMake(0, 0, 300, 120));

    // Any prop change re-applies the colours: the count goes 1 → 2 → 3 over the next two updates.
    update("{ speed: 3 }");
    EXPECT_EQ(gradient->noise(), 3);
    EXPECT_EQ(gradient->speed(), 0.5);
    EXPECT_EQ(gradient->colorSettingCount(), 2) << "every change hands the colours over again";
    EXPECT_EQ(gradient->lastColorSetting()->colors, (std::vector { kRed, kBlue }));
    EXPECT_EQ(gradient->lastColorSetting()->transition, Transition::Animated);

    update("{ noise: 7 }");
    EXPECT_EQ(gradient->speed(), 7);
    EXPECT_EQ(gradient->colorSettingCount(), 3);
    EXPECT_EQ(view->gradientView(), gradient) << "one gradient view for good";
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(ColorfulViewTest, ColourListsFromJavaScript)
{
    struct Case {
        const char* colors;
        std::vector<UIColor> handed;
    };
    const Case cases[] = {
        { "[]", {} },
        { "['red']", { kRed } },
        { "['red', 'no colour', null, NaN, Infinity, 1.5, {}, [], '#0000ff']", { kRed, kBlue } },
        { "['nope']", {} },
        { "['gray']", { UIColor::colorWithRed(128 / 255.0, 128 / 255.0, 128 / 255.0, 1) } },
        { "['rgba(51, 51, 51, 0.4)']", { UIColor::colorWithRed(0.2, 0.2, 0.2, 0.4) } },
    };
    for (const auto& [colors, handed] : cases) {
        auto view = mount("{ colors: " + std::string(colors) + " }");
        const auto gradient = view->gradientView();
        ASSERT_TRUE(gradient) << colors << ": any array makes the gradient view";
        ASSERT_TRUE(gradient->lastColorSetting()) << colors;
        const auto& got = gradient->lastColorSetting()->colors;
        ASSERT_EQ(got.size(), handed.size()) << colors;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].red(), handed[i].red(), 1e-9) << colors;
            EXPECT_NEAR(got[i].green(), handed[i].green(), 1e-9) << colors;
            EXPECT_NEAR(got[i].blue(), handed[i].blue(), 1e-9) << colors;
            EXPECT_NEAR(got[i].alpha(), handed[i].alpha(), 1e-9) << colors;
        }
        // colors() keeps the prop as received, so its size matches the JavaScript length (nine in
        // the mixed case) even when entries were dropped.
        EXPECT_EQ(view->colors()->size(), run(std::string(colors) + ".length").asNumber()) << "the prop as received";
        // Dropped before the next case, so each mount starts with a fresh view and gradient.
        run("host.views.drop(tag)");
    }
}

TEST_F(ColorfulViewTest, NullPropsKeepTheColoursAndHandOverZero)
{
    auto view = mount("{ colors: ['red', 'blue'] }");
    const auto gradient = view->gradientView();

    // A null list clears colors(), but propsColors keeps the last parsed list and nothing is
    // applied.
    update("{ colors: null }");
    EXPECT_FALSE(view->colors());
    EXPECT_EQ(view->propsColors(), (std::vector { kRed, kBlue }));
    EXPECT_EQ(gradient->colorSettingCount(), 1) << "a null list applies nothing";

    // Null numbers become 0, and the change re-hands the kept red and blue.
    update("{ speed: null, noise: null }");
    EXPECT_EQ(gradient->noise(), 0);
    EXPECT_EQ(gradient->speed(), 0);
    EXPECT_EQ(gradient->lastColorSetting()->colors, (std::vector { kRed, kBlue })) << "the gradient keeps red and blue";

    update("{ colors: [] }");
    EXPECT_TRUE(gradient->lastColorSetting()->colors.empty()) << "an empty array empties the list";
    EXPECT_EQ(view->gradientView(), gradient);
}

TEST_F(ColorfulViewTest, AGreyReachesThePackageAsEqualRedGreenAndBlue)
{
    // First checks that a white-space colour converts to equal red, green and blue, so a 30% hsla
    // grey can arrive as 0.3 in each.
    const auto grey = CIColor::colorWithCGColor(UIColor::colorWithWhite(0.3, 0.6).CGColor());
    EXPECT_EQ(grey.red(), 0.3);
    EXPECT_EQ(grey.green(), 0.3);
    EXPECT_EQ(grey.blue(), 0.3);
    EXPECT_EQ(grey.alpha(), 0.6);

    auto view = mount("{ colors: ['hsla(0, 0%, 30%, 0.6)'] }");
    const auto& handed = view->gradientView()->lastColorSetting()->colors;
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_NEAR(handed[0].red(), 0.3, 1e-9);
    EXPECT_EQ(handed[0].green(), handed[0].red());
    EXPECT_EQ(handed[0].blue(), handed[0].red());
    EXPECT_NEAR(handed[0].alpha(), 0.6, 1e-9);
}

TEST_F(ColorfulViewTest, BadPropsFromJavaScriptAreRefusedOrHandedOver)
{
    auto view = mount("{ colors: ['red'] }");
    const auto gradient = view->gradientView();
    // Wrong types and the unknown key "colour" are refused. Nothing is applied, so the count stays
    // 1 and noise and speed keep their values from the mount without them.
    for (const char* props : { "{ speed: 'fast' }", "{ noise: [1] }", "{ colors: 'red' }", "{ colors: { 0: 'red' } }", "{ colour: ['red'] }" })
        EXPECT_NE(attemptUpdate(props), "no error") << props;
    EXPECT_EQ(gradient->colorSettingCount(), 1);
    EXPECT_EQ(gradient->noise(), 1);
    EXPECT_EQ(gradient->speed(), 1);

    struct Case {
        const char* value;
        double expected;
    };
    // Non-finite, negative and huge numbers are accepted and handed over unchanged; half a second
    // of animation must still leave the start point finite.
    const Case cases[] = {
        { "NaN", std::nan("") },
        { "Infinity", INFINITY },
        { "-Infinity", -INFINITY },
        { "-5", -5 },
        { "0", 0 },
        { "1e308", 1e308 },
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(attemptUpdate("{ speed: " + std::string(value) + ", noise: " + value + " }"), "no error") << value;
        env.advance(0.5);
        // NaN equals nothing, so a NaN expectation is checked with isnan.
        const auto same = [&](double got) { return std::isnan(expected) ? std::isnan(got) : got == expected; };
        EXPECT_TRUE(same(gradient->noise())) << value;
        EXPECT_TRUE(same(gradient->speed())) << value;
        const auto start = gradient->gradientLayer()->startPoint();
        EXPECT_TRUE(std::isfinite(start.x) && std::isfinite(start.y)) << value;
    }
}

TEST_F(ColorfulViewTest, TheGradientIsDrawnAndMovesWithTheNoiseProp)
{
    window->setBackgroundColor(UIColor::whiteColor());
    auto view = mount("{ colors: ['red', 'blue'], speed: 0, noise: 0 }");
    env.advance(1.0);
    auto pixel = [&](double x, double y) {
        // Renders the whole window into an opaque bitmap and samples pixels. Left of the 390-wide
        // view is near red, right near blue, and y = 400 lies below the 200-high view, where the
        // white window shows.
        auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
        window->layer()->renderInContext(*context);
        return context->makeImage()->colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
    };
    const auto left = pixel(2, 100), right = pixel(387, 100), below = pixel(195, 400);
    EXPECT_GT(left.red, 0.95);
    EXPECT_LT(left.blue, 0.05);
    EXPECT_GT(right.blue, 0.95);
    EXPECT_LT(right.red, 0.05);
    EXPECT_GT(below.green, 0.95) << "the window shows below the view";

    // With noise 0 the gradient's speed is 0. Setting noise 1 gives it speed, so its turn changes
    // over a second.
    const double turn = view->gradientView()->turn();
    update("{ noise: 1 }");
    env.advance(1.0);
    EXPECT_NE(view->gradientView()->turn(), turn) << "the noise prop sets the package's speed";
}

TEST_F(ColorfulViewTest, UnmountingReleasesTheViewAndItsGradient)
{
    // Weak pointers, so the test holds no ownership that would keep either view alive.
    std::weak_ptr<ColorfulView> view = mount("{ colors: ['red', 'blue'] }");
    std::weak_ptr<TintmereGradientView> gradient = view.lock()->gradientView();
    env.advance(0.5);
    run("host.views.removeChild(root, tag); host.views.drop(tag)");
    env.runUntilIdle();
    EXPECT_TRUE(view.expired());
    EXPECT_TRUE(gradient.expired());
    // Time runs on after release, so any pending animation step runs with both views gone.
    env.advance(1.0);
}

} // namespace
