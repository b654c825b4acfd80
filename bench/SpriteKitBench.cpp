/*
 * Times physics steps of the same falling reactions two ways: a plain Box2D world as the baseline,
 * and an SKScene whose bodies and bars are set up to match it. Both sides share the scene size,
 * the start positions, the bar layout and the rebuild rhythm. Each benchmark rebuilds its world
 * every kFramesPerBuild steps with timing paused, then steps it by one 60 Hz frame per iteration.
 */
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKScene.h"
#include "platform/spritekit/SKSpriteNode.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace {

// The falling image reactions: circles of 15 points that collide with the
// two bars only, in a scene of 390 × 844 points at 150 points to the metre.
constexpr double kPointsPerMeter = 150;
constexpr double kWidth = 390;
constexpr double kHeight = 844;
constexpr double kRadius = 15;
// Bars are 10,000 points wider than the scene and centred at x = −200. They span from −5,395 to
// 4,995, so no body can pass around them.
constexpr double kBarWidth = kWidth + 10000;
constexpr double kBarHeight = 20;
// Reactions and bars use separate category bits, so the masks below can let reactions hit bars but
// not each other.
constexpr uint32_t kBarCategory = 2;
constexpr uint32_t kReactionCategory = 4;
constexpr double kFrame = 1.0 / 60;

// Spread over the scene so that they keep falling onto the lower bar.
CGPoint startOf(int index, int count)
{
    const int columns = 12;
    const double x = 20 + (index % columns) * (kWidth - 40) / (columns - 1);
    // With count 500 there are 500 / 12 + 1 = 42 row spacings, so rows sit (844 − 80) / 42 ≈ 18.2
    // points apart and columns 350 / 11 ≈ 31.8 apart. Integer division drops the remainder.
    const double y = 40 + (index / columns) * (kHeight - 80) / (count / columns + 1);
    return { x, y };
}

// Reactions that reach a bar leave the scene, so both sides are made afresh
// each simulated second, before the lowest body gets there: every step then
// moves `count` falling, awake bodies, as the reaction scenes do.
constexpr int kFramesPerBuild = 60;

std::unique_ptr<b2World> makeWorld(int count)
{
    // Box2D works in metres, so every point value below is divided by kPointsPerMeter.
    auto world = std::make_unique<b2World>(b2Vec2(0, -2));
    auto addBar = [&](double y) {
        b2BodyDef definition;
        definition.position.Set(static_cast<float>(-200 / kPointsPerMeter), static_cast<float>(y / kPointsPerMeter));
        b2Body* bar = world->CreateBody(&definition);
        b2PolygonShape shape;
        shape.SetAsBox(static_cast<float>(kBarWidth / 2 / kPointsPerMeter), static_cast<float>(kBarHeight / 2 / kPointsPerMeter));
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.filter.categoryBits = kBarCategory;
        bar->CreateFixture(&fixture);
    };
    // One bar sits 100 points above the scene and one 100 points below it.
    addBar(kHeight + 100);
    addBar(-100);
    const float radius = static_cast<float>(kRadius / kPointsPerMeter);
    for (int i = 0; i < count; ++i) {
        const CGPoint start = startOf(i, count);
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(static_cast<float>(start.x / kPointsPerMeter), static_cast<float>(start.y / kPointsPerMeter));
        definition.linearDamping = 4;
        definition.angularDamping = 1;
        // The start velocity is −2 points per second, converted to metres.
        definition.linearVelocity.Set(0, static_cast<float>(-2 / kPointsPerMeter));
        b2Body* body = world->CreateBody(&definition);
        b2CircleShape shape;
        shape.m_radius = radius;
        b2FixtureDef fixture;
        fixture.shape = &shape;
        // A density of 1 / (π r²) gives each circle a mass of exactly 1, like setMass(1) on the
        // scene's bodies. With r = 0.1 m the density is about 31.8.
        fixture.density = 1 / (b2_pi * radius * radius);
        fixture.restitution = 0.1f;
        fixture.friction = 1;
        fixture.filter.categoryBits = kReactionCategory;
        // Reactions collide only with category 2. The bars keep the default mask, so reaction and
        // bar collide from both sides.
        fixture.filter.maskBits = kBarCategory;
        body->CreateFixture(&fixture);
    }
    return world;
}

std::shared_ptr<SKScene> makeScene(int count)
{
    auto scene = SKScene::sceneWithSize({ kWidth, kHeight });
    scene->physicsWorld().setGravity({ 0, -2 });
    auto addBar = [&](double y) {
        auto bar = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { kBarWidth, kBarHeight });
        bar->setPosition({ -200, y });
        auto body = SKPhysicsBody::bodyWithRectangleOfSize(bar->size());
        body->setDynamic(false);
        body->setCategoryBitMask(kBarCategory);
        // Contact tests are requested in both directions here, while makeWorld sets no contact
        // listener.
        body->setContactTestBitMask(kReactionCategory);
        bar->setPhysicsBody(body);
        scene->addChild(bar);
    };
    addBar(kHeight + 100);
    addBar(-100);
    for (int i = 0; i < count; ++i) {
        auto sprite = SKSpriteNode::spriteNodeWithColor(UIColor::whiteColor(), { 2 * kRadius, 2 * kRadius });
        sprite->setPosition(startOf(i, count));
        auto body = SKPhysicsBody::bodyWithCircleOfRadius(kRadius);
        body->setMass(1);
        body->setLinearDamping(4);
        body->setAngularDamping(1);
        body->setRestitution(0.1);
        body->setFriction(1);
        body->setCategoryBitMask(kReactionCategory);
        body->setContactTestBitMask(kBarCategory);
        body->setCollisionBitMask(kBarCategory);
        body->setVelocity({ 0, -2 });
        sprite->setPhysicsBody(body);
        scene->addChild(sprite);
    }
    return scene;
}

void BM_Box2DStepBaseline(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<b2World> world;
    int frame = 0;
    for (auto _ : state) {
        // The rebuild runs with timing paused, and the reassignment frees the previous world
        // inside that same pause.
        if (frame++ % kFramesPerBuild == 0) {
            state.PauseTiming();
            world = makeWorld(count);
            state.ResumeTiming();
        }
        // Eight velocity iterations and three position iterations per step.
        world->Step(static_cast<float>(kFrame), 8, 3);
    }
}
BENCHMARK(BM_Box2DStepBaseline)->Arg(500);

void BM_SKSceneStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::shared_ptr<SKScene> scene;
    double time = 0;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % kFramesPerBuild == 0) {
            state.PauseTiming();
            scene = makeScene(count);
            state.ResumeTiming();
        }
        // The time passed is absolute and keeps growing across rebuilds, by one frame per
        // iteration.
        scene->processFrame(time += kFrame);
    }
}
BENCHMARK(BM_SKSceneStep)->Arg(500);

} // namespace
