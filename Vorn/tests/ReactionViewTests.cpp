/*
 * Tests a rising-reactions view mounted from JavaScript. Each test mounts it with props, takes its
 * scene and counts the sprites whose physics body carries the reactions category. SetUp seeds the
 * shared random generator and installs a JS `mount` that creates, inserts and frames the view;
 * framing is when props are read and a scene is built. Tests then advance the virtual clock to
 * watch sprites rise and go, or call spawnReactions directly to check spread and caps.
 */
#include "Vorn/ReactionScene.h"
#include "Vorn/ReactionView.h"

#include "framework/tests/RootScreenFixture.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"

#include <cmath>
#include <vector>

namespace {

class ReactionViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        // A fixed seed gives the same positions and scales on every run, so the range checks below
        // are repeatable.
        SystemRandomNumberGenerator::shared().seed(3);
        window->makeKeyAndVisible();
        // The root tag is spliced into the script; `mount` leaves the new view's tag in
        // globalThis.tag, which mount() below reads back.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.mount = (props) => {
                globalThis.tag = host.views.create("ReactionView", props);
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, 0, 390, 844);
            };
        )");
    }

    std::shared_ptr<ReactionView> mount(const std::string& props)
    {
        run("mount(" + props + ")");
        return std::dynamic_pointer_cast<ReactionView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("tag").asNumber())));
    }

    // Only children in the reactions category count, so other scene nodes never inflate the
    // totals.
    static std::vector<std::shared_ptr<SKSpriteNode>> sprites(const SKScene& scene)
    {
        std::vector<std::shared_ptr<SKSpriteNode>> found;
        for (const auto& child : scene.children()) {
            if (child->physicsBody() && child->physicsBody()->categoryBitMask() == ReactionScene::reactionsCategory)
                found.push_back(std::dynamic_pointer_cast<SKSpriteNode>(child));
        }
        return found;
    }
};

} // namespace

TEST_F(ReactionViewTest, AnEmojiBurstRisesFromBelowAndGoesAtTheBar)
{
    auto view = mount("{ emoji: '\\u{1F389}', size: 120 }");
    auto scene = view->scene();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(view->allowsTransparency());
    // A positive dy pushes the sprites upward.
    EXPECT_EQ(scene->physicsWorld().gravity().dy, 4.4);
    auto burst = sprites(*scene);
    ASSERT_EQ(burst.size(), 24u);
    auto texture = burst[0]->texture();
    EXPECT_GT(texture->size().width, 100) << "120-point text";
    for (const auto& sprite : burst) {
        EXPECT_EQ(sprite->texture(), texture) << "one texture for the burst";
        EXPECT_GE(sprite->xScale(), 0.4);
        EXPECT_LT(sprite->xScale(), 1.1);
        // The start band is 0.3 to 0.05 of the 844-point height below the bottom (y from -253.2 to
        // -42.2).
        EXPECT_GE(sprite->position().y, -0.3 * 844 - 1e-9);
        EXPECT_LE(sprite->position().y, -0.05 * 844);
        // Horizontally within 0.7 widths of the centre 195, so x runs from -78 to 468, past both
        // edges.
        EXPECT_GE(sprite->position().x, 195 - 0.7 * 390);
        EXPECT_LE(sprite->position().x, 195 + 0.7 * 390);
    }

    // Props are read at a bounds assignment only.
    run("host.views.update(tag, { size: 40 })");
    EXPECT_EQ(view->scene(), scene);
    EXPECT_EQ(sprites(*scene)[0]->texture(), texture);

    // After one virtual second every sprite is still present and has left its start band.
    env.advance(1.0);
    EXPECT_EQ(sprites(*scene).size(), 24u) << "all still rising";
    for (const auto& sprite : sprites(*scene))
        EXPECT_GT(sprite->position().y, -0.05 * 844) << "rising";
    env.advance(6.0);
    EXPECT_EQ(sprites(*scene).size(), 0u) << "gone at the bar twice the view's height up";

    // Assigning the same frame again still builds a new scene, which now picks up size 40.
    run("host.views.setFrame(tag, 0, 0, 390, 844)");
    EXPECT_NE(view->scene(), scene);
    ASSERT_EQ(sprites(*view->scene()).size(), 24u);
    EXPECT_LT(sprites(*view->scene())[0]->texture()->size().width, texture->size().width) << "now at 40 points";
}

TEST_F(ReactionViewTest, TenCopiesSpreadOverTheMiddleAndElevenPastTheEdges)
{
    auto view = mount("{}");
    auto scene = std::dynamic_pointer_cast<ReactionScene>(view->scene());
    // With no props the emoji is empty, so no sprites are made.
    EXPECT_EQ(sprites(*scene).size(), 0u) << "the empty emoji has no width";
    auto picture = emojiImage("\u2764", UIColor::clearColor(), 30);
    ASSERT_TRUE(picture);
    for (int round = 0; round < 20; ++round) {
        scene->spawnReactions(picture, 10);
        scene->spawnReactions(picture, 11);
    }
    auto all = sprites(*scene);
    ASSERT_EQ(all.size(), 420u);
    double widest10 = 0, widest11 = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const double offset = std::fabs(all[i]->position().x - 195) / 390;
        // Spawns alternate 10 then 11 per round, so within each run of 21 children the first 10
        // come from the ten-copy call.
        const bool ofTen = i % 21 < 10;
        (ofTen ? widest10 : widest11) = std::max(ofTen ? widest10 : widest11, offset);
    }
    EXPECT_LE(widest10, 0.4);
    EXPECT_LE(widest11, 0.7);
    EXPECT_GT(widest11, 0.5) << "some start beyond the side edges";
    for (const auto& sprite : all)
        EXPECT_NEAR(std::sqrt(sprite->physicsBody()->area() / M_PI) * 150, sprite->size().width / 2, 1e-3);

    // A billion is capped at kMaximumCount; a count of zero then adds nothing, while a null
    // picture still adds its 3 sprites.
    scene->spawnReactions(picture, 1'000'000'000);
    EXPECT_EQ(sprites(*scene).size(), 420u + ReactionScene::kMaximumCount);
    scene->spawnReactions(picture, 0);
    scene->spawnReactions(nullptr, 3);
    EXPECT_EQ(sprites(*scene).size(), 423u + ReactionScene::kMaximumCount) << "no picture, invisible sprites";
}

TEST_F(ReactionViewTest, BadPropsAreResetsOrClearErrors)
{
    // Empty text, a NaN size or a negative size each give no image.
    EXPECT_FALSE(emojiImage("", UIColor::clearColor(), 120));
    EXPECT_FALSE(emojiImage("x", UIColor::clearColor(), NAN));
    EXPECT_FALSE(emojiImage("x", UIColor::clearColor(), -3));
    for (const char* props : { "{ size: NaN, emoji: 'x' }", "{ size: -1, emoji: 'x' }", "{ size: 1e300, emoji: 'x' }", "{ size: 1e5, emoji: 'x' }",
             "{ size: null, emoji: null, imageUrl: null }" }) {
        SCOPED_TRACE(props);
        // Out-of-range sizes and null props mount without throwing; wrong types, checked below, do
        // throw.
        EXPECT_EQ(run("attempt(() => mount(" + std::string(props) + "))").asString(), "no error");
        run("host.views.drop(tag)");
    }
    auto reset = mount("{ emoji: 'x', size: null }");
    // A null size falls back to kDefaultSize and the emoji still yields the default 24 copies.
    EXPECT_EQ(reset->size(), ReactionView::kDefaultSize);
    EXPECT_EQ(sprites(*reset->scene()).size(), 24u);
    EXPECT_NE(run("attempt(() => host.views.update(tag, { size: 'big' }))").asString(), "no error");
    EXPECT_NE(run("attempt(() => host.views.update(tag, { emoji: {} }))").asString(), "no error");
}
