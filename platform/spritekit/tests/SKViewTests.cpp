/*
 * Checks how a view presents scenes, passes bounds changes on, runs scenes only while it is in a
 * window, and draws them. RecordingScene appends its didMove and willMove callbacks to a shared
 * log and checks that the scene's view is set during both. CountingView counts calls to the bounds
 * hook. pixelOf renders a view's layer into a bitmap and reads one pixel in view coordinates, with
 * y downwards, while scenes place nodes with y upwards.
 */
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKScene.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/spritekit/SKView.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingScene : public SKScene {
public:
    // The constructor is private, so scenes come only from create. The log is held by reference
    // and must outlive the scene.
    static std::shared_ptr<RecordingScene> create(std::string name, std::vector<std::string>& log)
    {
        return std::shared_ptr<RecordingScene>(new RecordingScene(std::move(name), log));
    }
    void didMoveToView(SKView& view) override
    {
        m_log.push_back("didMove " + m_name);
        // During didMove, the scene already reports this view.
        EXPECT_EQ(this->view().get(), &view);
    }
    void willMoveFromView(SKView& view) override
    {
        m_log.push_back("willMove " + m_name);
        // During willMove, it still does.
        EXPECT_EQ(this->view().get(), &view);
    }

private:
    RecordingScene(std::string name, std::vector<std::string>& log)
        : SKScene({ 100, 50 })
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

class CountingView : public SKView {
public:
    static std::shared_ptr<CountingView> create() { return adopt(new CountingView()); }
    void didAssignBounds() override
    {
        SKView::didAssignBounds();
        // Counts after the base hook has run.
        ++assignments;
    }
    int assignments = 0;

private:
    CountingView()
        : SKView(CGRectZero)
    {
    }
};

RGBAColor pixelOf(UIView& view, double x, double y)
{
    // One pixel per point over the view's bounds, so x and y are in points.
    auto context = CGContext::createBitmap(view.bounds().size, 1, CGContext::Opaque::No);
    view.layer()->renderInContext(*context);
    // Coordinates are truncated to the whole pixel.
    return context->makeImage()->colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
}

} // namespace

TEST(SKView, PresentingReplacesTheSceneWithItsCallbacks)
{
    TestEnvironment env;
    std::vector<std::string> log;
    auto view = SKView::create(CGRectMake(0, 0, 100, 50));
    auto first = RecordingScene::create("first", log);
    view->presentScene(first);
    auto second = RecordingScene::create("second", log);
    view->presentScene(second);
    // Replacing a scene tells the old one it is leaving before the new one arrives.
    EXPECT_EQ(log, (std::vector<std::string> { "didMove first", "willMove first", "didMove second" }));
    EXPECT_EQ(view->scene(), second);
    EXPECT_FALSE(first->view());
    EXPECT_EQ(second->view(), view);

    // A scene shown elsewhere leaves that view.
    auto other = SKView::create();
    other->presentScene(second);
    // A scene is in one view at a time.
    EXPECT_FALSE(view->scene());
    EXPECT_EQ(second->view(), other);
}

TEST(SKView, EveryBoundsAssignmentReachesTheHookEvenAtTheSameSize)
{
    TestEnvironment env;
    auto view = CountingView::create();
    view->setBounds(CGRectMake(0, 0, 40, 40));
    view->setBounds(CGRectMake(0, 0, 40, 40));
    view->setFrame(CGRectMake(5, 5, 40, 40));
    // Two same-size setBounds calls and one setFrame make three calls, and none is skipped.
    EXPECT_EQ(view->assignments, 3);
}

TEST(SKView, ScenesRunOnlyWhileTheViewIsInAWindowWhichItDoesNotKeep)
{
    TestEnvironment env;
    auto window = UIWindow::create(CGRectMake(0, 0, 100, 50));
    auto view = SKView::create(CGRectMake(0, 0, 100, 50));
    auto scene = SKScene::sceneWithSize({ 100, 50 });
    scene->physicsWorld().setGravity({ 0, -10 });
    auto sprite = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { 10, 10 });
    sprite->setPhysicsBody(SKPhysicsBody::bodyWithCircleOfRadius(5));
    sprite->setPosition({ 50, 25 });
    scene->addChild(sprite);
    view->presentScene(scene);

    env.advance(0.5);
    // Without a window no frames run, so gravity has not moved the sprite.
    EXPECT_EQ(sprite->position().y, 25); // not in a window

    window->addSubview(view);
    env.advance(0.5);
    const double fallen = sprite->position().y;
    EXPECT_LT(fallen, 25);

    view->removeFromSuperview();
    env.advance(0.5);
    // Out of the window, frames stop and the position holds.
    EXPECT_EQ(sprite->position().y, fallen);

    window->addSubview(view);
    std::weak_ptr<SKView> weakView = view;
    view.reset();
    window.reset();
    // Nothing kept the view alive once the window went, not even the window it was in.
    EXPECT_TRUE(weakView.expired());
    env.advance(0.5); // the frame callback is gone with the view
    // The scene lost its view along with it.
    EXPECT_FALSE(scene->view());
}

TEST(SKView, DrawsSpritesWithYUpwardsAndTheBackgroundAsAllowed)
{
    TestEnvironment env;
    auto view = SKView::create(CGRectMake(0, 0, 100, 50));
    auto scene = SKScene::sceneWithSize({ 100, 50 });
    scene->setBackgroundColor(UIColor::clearColor());
    // A red box near the bottom left and a half-transparent blue one,
    // turned a quarter, near the top right.
    auto red = SKSpriteNode::spriteNodeWithColor(UIColor::colorWithRed(1, 0, 0, 1), { 20, 10 });
    red->setPosition({ 15, 10 });
    scene->addChild(red);
    auto blueImage = [] {
        auto context = CGContext::createBitmap({ 20, 4 }, 1, CGContext::Opaque::No);
        context->setFillColor({ 0, 0, 1, 1 });
        context->fillRect(CGRectMake(0, 0, 20, 4));
        return UIImage::imageWithCGImage(context->makeImage(), 1);
    }();
    auto blue = SKSpriteNode::spriteNodeWithTexture(SKTexture::textureWithImage(blueImage));
    blue->setPosition({ 80, 35 });
    blue->setZRotation(M_PI / 2);
    blue->setAlpha(0.5);
    scene->addChild(blue);
    view->presentScene(scene);

    // Opaque by default: the clear background is drawn black.
    EXPECT_EQ(pixelOf(*view, 50, 25).alpha, 1);
    // Scene (15, 10) with size 20 × 10 spans y 5 to 15. In a 50-high view that is y 35 to 45, so y
    // 40 is inside and y 30 above.
    const RGBAColor inRed = pixelOf(*view, 15, 40);
    EXPECT_EQ(inRed.red, 1);
    EXPECT_EQ(pixelOf(*view, 15, 30).red, 0); // above the box, in view coordinates

    view->setAllowsTransparency(true);
    // With transparency allowed, the clear background stays clear.
    EXPECT_EQ(pixelOf(*view, 50, 25).alpha, 0);
    // Turned: 4 wide and 20 high around (80, 15) in the view.
    EXPECT_NEAR(pixelOf(*view, 80, 8).alpha, 0.5, 0.01);
    // 8 points right of the turned box's centre, beyond its 2-point half width.
    EXPECT_EQ(pixelOf(*view, 88, 15).alpha, 0);

    red->removeFromParent();
    blue->setHidden(true);
    view->setAllowsTransparency(true);
    // Both are gone: one removed, one hidden.
    EXPECT_EQ(pixelOf(*view, 15, 40).alpha, 0);
    EXPECT_EQ(pixelOf(*view, 80, 8).alpha, 0);

    // Anchored at its top left and turned a quarter about it: 10 wide and
    // 20 high, right of and above (60, 20) in scene terms.
    auto green = SKSpriteNode::spriteNodeWithColor(UIColor::colorWithRed(0, 1, 0, 1), { 20, 10 });
    green->setAnchorPoint({ 0, 1 });
    green->setPosition({ 60, 20 });
    // Anchor (0, 1) puts the position at the top left, giving x 60 to 80 and y 10 to 20.
    EXPECT_EQ(green->frame(), CGRectMake(60, 10, 20, 10));
    green->setZRotation(M_PI / 2);
    scene->addChild(green);
    view->setAllowsTransparency(true);
    // Turned a quarter anticlockwise about (60, 20), the box covers scene x 60 to 70 and y 20 to
    // 40, which is view y 10 to 30. (65, 20) is inside.
    EXPECT_EQ(pixelOf(*view, 65, 20).green, 1);
    EXPECT_EQ(pixelOf(*view, 55, 20).alpha, 0);
    EXPECT_EQ(pixelOf(*view, 75, 20).alpha, 0);
    // Left of, right of and below the turned box.
    EXPECT_EQ(pixelOf(*view, 65, 35).alpha, 0);
}
