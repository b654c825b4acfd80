/*
 * Exercises the node tree, sprite sizing and two actions against a test environment whose virtual
 * clock drives display frames. The tree tests build nodes by hand. The action tests put a sprite
 * in a ShownScene, so that each env.advance runs frames that step its actions. Each test makes its
 * own TestEnvironment before any node.
 */
#include "platform/spritekit/SKAction.h"
#include "platform/spritekit/SKNode.h"
#include "platform/spritekit/SKScene.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/spritekit/SKView.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

namespace {

// Draws nothing. The bitmap is sized in points and backed at `scale` pixels per point, and the
// image keeps that scale, so a texture made from it measures `points`.
std::shared_ptr<UIImage> makeImage(CGSize points, double scale)
{
    auto context = CGContext::createBitmap(points, scale, CGContext::Opaque::No);
    return UIImage::imageWithCGImage(context->makeImage(), scale);
}

// A scene presented in a view in a window, so display frames run it.
struct ShownScene {
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 200, 100));
    std::shared_ptr<SKView> view = SKView::create(CGRectMake(0, 0, 200, 100));
    std::shared_ptr<SKScene> scene = SKScene::sceneWithSize({ 200, 100 });

    // Adding the view to the window is what lets display frames reach the presented scene.
    ShownScene()
    {
        window->addSubview(view);
        view->presentScene(scene);
    }
};

} // namespace

TEST(SKNode, TreeLinksParentsChildrenAndTheScene)
{
    TestEnvironment env;
    auto scene = SKScene::sceneWithSize({ 10, 10 });
    auto group = SKNode::create();
    auto leaf = SKNode::create();
    group->addChild(leaf);
    EXPECT_EQ(leaf->parent(), group);
    // A node's scene is found only through a chain of parents that ends in a scene, and the group
    // has none yet.
    EXPECT_FALSE(leaf->scene());

    scene->addChild(group);
    EXPECT_EQ(leaf->scene(), scene);
    EXPECT_EQ(scene->scene(), scene);

    // Adding a node that has a parent moves it.
    scene->addChild(leaf);
    EXPECT_TRUE(group->children().empty());
    // The moved node goes to the end of the scene's children, after group.
    EXPECT_EQ(scene->children(), (std::vector<std::shared_ptr<SKNode>> { group, leaf }));

    std::weak_ptr<SKNode> weakLeaf = leaf;
    leaf->removeFromParent();
    EXPECT_FALSE(leaf->parent());
    EXPECT_EQ(scene->children().size(), 1u);
    leaf.reset();
    // Removal dropped the parent's reference, so the local pointer was the last owner.
    EXPECT_TRUE(weakLeaf.expired());
    group->removeFromParent();
    group->removeFromParent(); // without a parent: nothing happens
}

TEST(SKNode, AddingANodeToItsOwnSubtreeIsFatal)
{
    // The process must die with a message containing "cannot be added". Group already holds leaf,
    // so leaf taking group would make a node its own ancestor.
    EXPECT_DEATH(
        {
            TestEnvironment env;
            auto group = SKNode::create();
            auto leaf = SKNode::create();
            group->addChild(leaf);
            leaf->addChild(group);
        },
        "cannot be added");
}

TEST(SKSpriteNode, SizesFollowTextureAndScale)
{
    TestEnvironment env;
    // 90 × 30 pixels at scale 3 is 30 × 10 points.
    auto texture = SKTexture::textureWithImage(makeImage({ 30, 10 }, 3));
    EXPECT_EQ(texture->size(), CGSizeMake(30, 10));
    // A null image gives no texture at all, not an empty one.
    EXPECT_FALSE(SKTexture::textureWithImage(nullptr));

    auto sprite = SKSpriteNode::spriteNodeWithTexture(texture);
    EXPECT_EQ(sprite->size(), CGSizeMake(30, 10));
    EXPECT_EQ(sprite->color(), UIColor::whiteColor());

    sprite->setPosition({ 100, 50 });
    sprite->setScale(0.5);
    EXPECT_EQ(sprite->size(), CGSizeMake(15, 5));
    // The frame centres on the position: 15 × 5 around (100, 50) starts at 100 − 7.5 = 92.5 and 50
    // − 2.5 = 47.5.
    EXPECT_EQ(sprite->frame(), CGRectMake(92.5, 47.5, 15, 5));

    // A size is taken in scaled terms: setting it at scale 0.5 keeps the scale.
    sprite->setSize({ 20, 20 });
    EXPECT_EQ(sprite->size(), CGSizeMake(20, 20));
    // The stored size is the asked size over the scale: 20 / 0.5 = 40.
    EXPECT_EQ(sprite->unscaledSize(), CGSizeMake(40, 40));

    auto box = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { 8, 4 });
    EXPECT_FALSE(box->texture());
    EXPECT_EQ(box->size(), CGSizeMake(8, 4));
    // With neither texture nor size, a sprite measures zero.
    EXPECT_EQ(SKSpriteNode::create()->size(), CGSizeZero);
}

TEST(SKAction, FadeIsLinearOverVirtualTimeAndEnds)
{
    TestEnvironment env;
    ShownScene shown;
    auto sprite = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { 10, 10 });
    sprite->setAlpha(0.8);
    // Run before the node is in the scene, as the app does.
    sprite->runAction(SKAction::fadeAlphaTo(0, 2));
    shown.scene->addChild(sprite);

    env.advance(0.5);
    // Linear from 0.8 to 0 over 2 seconds is 0.4 a second. That gives 0.6 after half a second and
    // 0.2 after 1.5 seconds.
    EXPECT_NEAR(sprite->alpha(), 0.6, 1e-9);
    env.advance(1.0);
    EXPECT_NEAR(sprite->alpha(), 0.2, 1e-9);
    env.advance(1.0);
    // At 2.5 seconds the fade is past its end, so alpha stops at the target and the action is
    // dropped.
    EXPECT_EQ(sprite->alpha(), 0);
    EXPECT_FALSE(sprite->hasActions());
    EXPECT_EQ(sprite->parent(), shown.scene); // a fade does not remove

    // A duration that is not a positive number applies at the next frame.
    sprite->runAction(SKAction::fadeAlphaTo(1, std::nan("")));
    env.advance(1.0 / 60);
    // One frame of 1/60 s is enough for alpha to reach 1.
    EXPECT_EQ(sprite->alpha(), 1);
}

TEST(SKAction, RemoveFromParentRemovesAtTheNextFrame)
{
    TestEnvironment env;
    ShownScene shown;
    auto sprite = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { 10, 10 });
    shown.scene->addChild(sprite);
    std::weak_ptr<SKSpriteNode> weak = sprite;
    sprite->runAction(SKAction::removeFromParent());
    sprite.reset();
    // The scene still holds the sprite until the action runs.
    EXPECT_FALSE(weak.expired());
    env.advance(1.0 / 60);
    // One frame runs the action, and the scene's reference was the last one.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(shown.scene->children().empty());
}
