/*
 * Checks the physics layer over Box2D: units of 150 points to the metre, values pushed between
 * nodes and bodies, collision and contact masks, contact delivery, refusal of unusable numbers,
 * and when Box2D bodies are made and dropped. Tests step a World by hand, calling processFrame
 * with a time that grows by kFrame instead of running display frames. box() builds the standard
 * floor and boxes from a Masks triple. ContactLog records each begun contact as a node pair and
 * may act on it. Box2D bodies appear only at a scene's next step, which box2DBodyCount lets the
 * tests observe.
 */
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKPhysicsWorld.h"
#include "platform/spritekit/SKScene.h"
#include "platform/spritekit/SKSpriteNode.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// One frame at 60 a second. Each step advances simulated time by this much unless the world's
// speed scales it.
constexpr double kFrame = 1.0 / 60;

// A scene stepped by hand, frame by frame, as its view would.
struct World {
    std::shared_ptr<SKScene> scene = SKScene::sceneWithSize({ 400, 400 });
    double time = 0;

    // Passes absolute times (1/60, 2/60 and so on), so the scene sees a steady frame interval.
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            scene->processFrame(time += kFrame);
    }

    // The sprite's 10-point size plays no part in collisions here; the body's own shape does.
    std::shared_ptr<SKSpriteNode> add(std::shared_ptr<SKPhysicsBody> body, CGPoint position)
    {
        auto sprite = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), { 10, 10 });
        sprite->setPosition(position);
        sprite->setPhysicsBody(std::move(body));
        scene->addChild(sprite);
        return sprite;
    }
};

// The three masks in order: the body's categories, the categories that push it, and the categories
// it reports contacts with.
struct Masks {
    uint32_t category, collision, contactTest;
};

// A floor is wide and static; other boxes are small, dynamic and do not bounce.
enum class Kind { Box, Floor };
// The floor is 300 × 20 and static; a box is 20 × 20 and dynamic. Restitution 0 keeps a landing
// box down instead of bouncing it past the checks.
std::shared_ptr<SKPhysicsBody> box(Masks masks, Kind kind = Kind::Box)
{
    const bool floor = kind == Kind::Floor;
    auto body = SKPhysicsBody::bodyWithRectangleOfSize({ floor ? 300.0 : 20.0, 20 });
    body->setCategoryBitMask(masks.category);
    body->setCollisionBitMask(masks.collision);
    body->setContactTestBitMask(masks.contactTest);
    body->setDynamic(!floor);
    body->setRestitution(0);
    return body;
}

// The node pair is copied out in A, B order so that tests can inspect it after the step.
// onContact, when set, then runs inside the delivery.
class ContactLog : public SKPhysicsContactDelegate {
public:
    void didBeginContact(SKPhysicsContact& contact) override
    {
        contacts.push_back({ contact.bodyA()->node(), contact.bodyB()->node() });
        if (onContact)
            onContact(contact);
    }
    std::vector<std::pair<std::shared_ptr<SKNode>, std::shared_ptr<SKNode>>> contacts;
    std::function<void(SKPhysicsContact&)> onContact;
};

} // namespace

TEST(SKPhysicsBody, DefaultsAreSpriteKits)
{
    TestEnvironment env;
    auto body = SKPhysicsBody::bodyWithCircleOfRadius(15);
    EXPECT_TRUE(body->isDynamic());
    // Every category and collision bit is set by default and no contact bit, so bodies collide but
    // report nothing.
    EXPECT_EQ(body->categoryBitMask(), 0xFFFFFFFFu);
    EXPECT_EQ(body->collisionBitMask(), 0xFFFFFFFFu);
    EXPECT_EQ(body->contactTestBitMask(), 0u);
    EXPECT_TRUE(body->allowsRotation());
    // Density 1 over a radius of 0.1 m.
    EXPECT_NEAR(body->mass(), M_PI * 0.01, 1e-12);
    body->setMass(2);
    EXPECT_NEAR(body->mass(), 2, 1e-12);
    // A body has no node until it is attached to one.
    EXPECT_FALSE(body->node());
}

TEST(SKPhysicsBody, UnitsArePointsAtOneHundredFiftyToTheMetre)
{
    TestEnvironment env;
    World world;
    world.scene->physicsWorld().setGravity({ 0, -2 });
    auto body = SKPhysicsBody::bodyWithCircleOfRadius(15);
    body->setLinearDamping(0);
    body->setMass(1);
    auto sprite = world.add(body, { 200, 300 });
    EXPECT_EQ(body->node(), sprite);

    // An impulse of 1 N·s on 1 kg: 1 m/s, 150 points a second.
    body->applyImpulse({ 1, 0 });
    // The velocity reads in points at once, before any step: 1 m/s × 150.
    EXPECT_NEAR(body->velocity().dx, 150, 1e-3);

    world.run(60);
    // A second of 2 m/s² downwards: 300 points a second, and about 150 points fallen.
    EXPECT_NEAR(body->velocity().dy, -300, 0.5);
    // The fall after a second is ½ × 2 × 1² = 1 m, which is 150 points. The wide tolerance allows
    // for stepping by frames.
    EXPECT_NEAR(sprite->position().y, 300 - 150, 3);
    // The sideways 150 points a second is untouched, since gravity acts only downwards and damping
    // is 0.
    EXPECT_NEAR(sprite->position().x, 200 + 150, 0.5);

    // Speed slows simulated time.
    world.scene->physicsWorld().setSpeed(0.5);
    world.run(60);
    // At speed 0.5 the next 60 frames are half a second. That adds 2 × 0.5 = 1 m/s, so −300 − 150
    // = −450.
    EXPECT_NEAR(body->velocity().dy, -450, 0.5);
}

TEST(SKPhysicsBody, NodesDriveBodiesAndBodiesKeepTheirVelocityOutOfTheWorld)
{
    TestEnvironment env;
    World world;
    world.scene->physicsWorld().setGravity({ 0, 0 });
    auto body = SKPhysicsBody::bodyWithRectangleOfSize({ 10, 10 });
    body->setLinearDamping(0);
    body->setAngularDamping(0);
    body->setVelocity({ 60, 0 });
    body->setAngularVelocity(1);
    auto sprite = world.add(body, { 0, 0 });
    world.run(30);
    // 60 points a second for 30 frames of 1/60 s is 30 points, and 1 rad/s gives 0.5 rad.
    EXPECT_NEAR(sprite->position().x, 30, 0.01);
    EXPECT_NEAR(sprite->zRotation(), 0.5, 1e-4);

    sprite->setPosition({ 100, 100 });
    world.run(30);
    // Setting the node's position moves the body, which carries on from 100 with its velocity.
    EXPECT_NEAR(sprite->position().x, 130, 0.01);

    sprite->removeFromParent();
    // Out of the scene, the body keeps its last velocity.
    EXPECT_NEAR(body->velocity().dx, 60, 1e-3);
    world.run(30);
    // No world steps the body while its node is out of the scene, so it stays at 130.
    EXPECT_NEAR(sprite->position().x, 130, 0.01);
    world.scene->addChild(sprite);
    world.run(30);
    // Back in the scene it resumes at 60 points a second: 130 + 30.
    EXPECT_NEAR(sprite->position().x, 160, 0.01);
}

TEST(SKPhysicsBody, MasksDecideWhoIsPushedAndWhatIsReported)
{
    struct Case {
        const char* what;
        Masks falling;
        Masks floor;
        bool stopped; // the falling box rests on the floor
        bool reported;
    };
    // The box rests on the floor when its collision mask holds the floor's category 2. A contact
    // is reported when either body's contact mask holds the other's category (box 4, floor 2).
    const Case cases[] = {
        { "defaults", { 0xFFFFFFFF, 0xFFFFFFFF, 0 }, { 0xFFFFFFFF, 0xFFFFFFFF, 0 }, true, false },
        { "the floor tests for contact", { 4, 0xFFFFFFFF, 0 }, { 2, 0xFFFFFFFF, 4 }, true, true },
        { "the box tests for contact", { 4, 0xFFFFFFFF, 2 }, { 2, 0xFFFFFFFF, 0 }, true, true },
        { "the box's collision mask leaves out the floor", { 4, 1, 0 }, { 2, 0xFFFFFFFF, 0 }, false, false },
        { "contact without collision", { 4, 1, 2 }, { 2, 0xFFFFFFFF, 4 }, false, true },
        // A static floor is never pushed: its own collision mask does not matter.
        { "the floor's collision mask leaves out the box", { 4, 2, 2 }, { 2, 0, 0 }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        World world;
        auto log = std::make_shared<ContactLog>();
        world.scene->physicsWorld().setContactDelegate(log);
        auto floor = world.add(box(c.floor, Kind::Floor), { 200, 100 });
        auto falling = world.add(box(c.falling), { 200, 150 });
        world.run(120);
        // The box starts 50 points above the floor's centre. Still above 100 after two seconds
        // means it rests on the floor; at or below 100 means it fell through.
        EXPECT_EQ(falling->position().y > 100, c.stopped) << falling->position().y;
        // A box resting on the floor stays in touch, yet exactly one begun contact is expected,
        // not one per frame.
        EXPECT_EQ(log->contacts.size(), c.reported ? 1u : 0u);
    }
}

TEST(SKPhysicsBody, AContactMovesOnlyTheBodiesWhoseCollisionMaskHasTheOthersCategory)
{
    struct Case {
        const char* what;
        uint32_t leftCollision, rightCollision;
        bool leftMoved, rightMoved;
    };
    // The left box is category 1, the right one 2; they meet head on.
    const Case cases[] = {
        { "both", 2, 1, true, true },
        { "only the left box", 2, 0, true, false },
        { "only the right box", 0, 1, false, true },
        { "neither: they pass through", 0, 0, false, false },
    };
    // The centres are 100 apart and the boxes 20 wide, so an 80-point gap closes at 240 points a
    // second.
    constexpr double kSpeed = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        World world;
        world.scene->physicsWorld().setGravity({ 0, 0 });
        auto left = box({ 1, c.leftCollision, 0 });
        auto right = box({ 2, c.rightCollision, 0 });
        // Both bodies get their speed before joining the scene, with no damping, so only a
        // collision can change it.
        for (const auto& [body, velocity] : { std::pair { left, kSpeed }, std::pair { right, -kSpeed } }) {
            body->setLinearDamping(0);
            body->setVelocity({ velocity, 0 });
        }
        auto leftNode = world.add(left, { 150, 200 });
        auto rightNode = world.add(right, { 250, 200 });
        // They meet after a third of a second; each frame in turn, so that
        // a jump shows in the frame it happens.
        for (int frame = 0; frame < 60; ++frame) {
            world.run(1);
            // Simulated time after this frame, used for the straight-line position that an
            // unpushed box must keep.
            const double time = (frame + 1) * kFrame;
            if (!c.leftMoved) {
                ASSERT_NEAR(left->velocity().dx, kSpeed, 0.01) << "frame " << frame;
                ASSERT_NEAR(leftNode->position().x, 150 + kSpeed * time, 0.5) << "frame " << frame;
            }
            if (!c.rightMoved) {
                ASSERT_NEAR(right->velocity().dx, -kSpeed, 0.01) << "frame " << frame;
                ASSERT_NEAR(rightNode->position().x, 250 - kSpeed * time, 0.5) << "frame " << frame;
            }
        }
        // A change of more than 10 points a second from the starting velocity counts as being
        // pushed.
        EXPECT_EQ(std::abs(left->velocity().dx - kSpeed) > 10, c.leftMoved) << left->velocity().dx;
        EXPECT_EQ(std::abs(right->velocity().dx + kSpeed) > 10, c.rightMoved) << right->velocity().dx;
        // Only when neither box is pushed do they pass through each other, leaving the left box on
        // the right.
        EXPECT_EQ(leftNode->position().x > rightNode->position().x, !c.leftMoved && !c.rightMoved);
    }
}

TEST(SKPhysicsBody, ContactsComeAfterTheStepAndMayRemoveNodes)
{
    TestEnvironment env;
    World world;
    auto log = std::make_shared<ContactLog>();
    world.scene->physicsWorld().setContactDelegate(log);
    // A static floor of category 2 that reports contacts with category 4.
    world.add(box({ 2, 0xFFFFFFFF, 4 }, Kind::Floor), { 200, 100 });
    std::vector<std::weak_ptr<SKNode>> fallen;
    // Two boxes that reach the floor in the same step.
    for (double x : { 170.0, 230.0 })
        fallen.push_back(world.add(box({ 4, 0xFFFFFFFF, 2 }), { x, 130 }));
    log->onContact = [&](SKPhysicsContact& contact) {
        // Removed inside the callback; the repeat on the same node is harmless.
        for (int i = 0; i < 2; ++i) {
            for (const auto& body : { contact.bodyA(), contact.bodyB() }) {
                // Only the falling boxes, category 4, are removed; the floor stays.
                if (body->categoryBitMask() == 4)
                    if (auto node = body->node())
                        node->removeFromParent();
            }
        }
    };
    world.run(60);
    // Both contacts arrive even though the first callback removes a node.
    EXPECT_EQ(log->contacts.size(), 2u);
    // Only the floor is left.
    EXPECT_EQ(world.scene->children().size(), 1u);
    log->contacts.clear();
    // Leaving the scene freed each box, since nothing else held its node.
    EXPECT_TRUE(fallen[0].expired());
    EXPECT_TRUE(fallen[1].expired());

    // The delegate is held weakly.
    std::weak_ptr<ContactLog> weakLog = log;
    log.reset();
    EXPECT_TRUE(weakLog.expired());
    world.add(box({ 4, 0xFFFFFFFF, 2 }), { 200, 130 });
    // With the delegate gone, this landing has no one to report to; the frames only have to run.
    world.run(60);
}

TEST(SKPhysicsBody, UnusableNumbersNeverReachBox2D)
{
    TestEnvironment env;
    World world;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN width with a negative height, a negative infinite radius, and a radius too large to
    // use.
    auto rectangle = SKPhysicsBody::bodyWithRectangleOfSize({ nan, -5 });
    auto circle = SKPhysicsBody::bodyWithCircleOfRadius(-inf);
    auto huge = SKPhysicsBody::bodyWithCircleOfRadius(1e300);
    // Clamped to the smallest shapes: 1 point sides, 0.5 point radius.
    EXPECT_NEAR(rectangle->area(), 1.0 / (150 * 150), 1e-12);
    EXPECT_NEAR(circle->area(), M_PI * 0.25 / (150 * 150), 1e-12);
    for (const auto& body : { rectangle, circle, huge }) {
        body->setMass(nan);
        body->setLinearDamping(-1);
        body->setVelocity({ inf, 0 });
        body->applyImpulse({ nan, 1 });
        body->setAngularVelocity(inf);
        // dx is still 0, so neither the infinite velocity nor the impulse's NaN part took effect.
        EXPECT_EQ(body->velocity().dx, 0);
        auto node = world.add(body, { nan, inf });
        node->setPosition({ 1e300, 0 });
        node->setZRotation(nan);
    }
    world.scene->physicsWorld().setGravity({ nan, 0 });
    world.scene->physicsWorld().setSpeed(-1);
    // The refused gravity leaves the default of −9.8 m/s², and the negative speed leaves 1.
    EXPECT_EQ(world.scene->physicsWorld().gravity().dy, -9.8);
    EXPECT_EQ(world.scene->physicsWorld().speed(), 1);
    world.run(10);
    // After all of the above, the rectangle still falls under the default gravity.
    EXPECT_LT(rectangle->velocity().dy, 0);
}

TEST(SKPhysicsBody, BodiesOutliveTheirScene)
{
    TestEnvironment env;
    auto world = std::make_unique<World>();
    auto body = SKPhysicsBody::bodyWithCircleOfRadius(5);
    auto sprite = world->add(body, { 10, 10 });
    world->run(5);
    world.reset();
    // Once the scene is gone, the body keeps the velocity from its last step.
    EXPECT_LT(body->velocity().dy, 0);
    sprite->setPosition({ 0, 0 });
    // These calls carry no expectation; the test needs only that they run with no world behind the
    // body.
    body->applyImpulse({ 0, 1 });

    // One whose scene goes before a single step keeps what it was given.
    world = std::make_unique<World>();
    auto waiting = SKPhysicsBody::bodyWithCircleOfRadius(5);
    auto waitingSprite = world->add(waiting, { 10, 10 });
    waiting->setVelocity({ 0, -30 });
    world.reset();
    // Never stepped, the body still reports the velocity it was given.
    EXPECT_NEAR(waiting->velocity().dy, -30, 1e-3);
    waitingSprite->setPosition({ 0, 0 });
    waiting->applyImpulse({ 0, 1 });
}

TEST(SKPhysicsBody, ABodyThatLeavesBeforeTheNextStepNeverReachesBox2D)
{
    struct Case {
        const char* what;
        std::function<void(SKNode&, World& elsewhere)> leave;
        // Box2D bodies after a frame of each world.
        size_t here, elsewhere;
    };
    // here and elsewhere count Box2D bodies after one frame of each world. A body gets one only in
    // the world whose scene holds its node at that step, and a replacing body's new one counts
    // instead of the old.
    const Case cases[] = {
        { "its node is removed", [](SKNode& node, World&) { node.removeFromParent(); }, 0, 0 },
        { "its body is taken off", [](SKNode& node, World&) { node.setPhysicsBody(nullptr); }, 0, 0 },
        { "its body goes to a node out of the scene", [](SKNode& node, World&) { SKNode::create()->setPhysicsBody(node.physicsBody()); }, 0, 0 },
        { "its body is replaced", [](SKNode& node, World&) { node.setPhysicsBody(SKPhysicsBody::bodyWithCircleOfRadius(5)); }, 1, 0 },
        { "its node is removed and added again",
            [](SKNode& node, World&) {
                auto scene = node.scene();
                node.removeFromParent();
                scene->addChild(node.shared_from_this());
            },
            1, 0 },
        { "its node moves to another scene", [](SKNode& node, World& elsewhere) { elsewhere.scene->addChild(node.shared_from_this()); }, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        World here, elsewhere;
        auto node = here.add(SKPhysicsBody::bodyWithCircleOfRadius(5), { 100, 100 });
        // Adding a node makes no Box2D body; that waits for the next step.
        EXPECT_EQ(here.scene->physicsWorld().box2DBodyCount(), 0u);
        c.leave(*node, elsewhere);
        // Leaving before that step makes nothing in either world.
        EXPECT_EQ(here.scene->physicsWorld().box2DBodyCount(), 0u);
        EXPECT_EQ(elsewhere.scene->physicsWorld().box2DBodyCount(), 0u);
        here.run(1);
        elsewhere.run(1);
        EXPECT_EQ(here.scene->physicsWorld().box2DBodyCount(), c.here);
        EXPECT_EQ(elsewhere.scene->physicsWorld().box2DBodyCount(), c.elsewhere);
    }
}

TEST(SKPhysicsBody, BodiesLeavingBetweenStepsLeaveTheOthersMoving)
{
    TestEnvironment env;
    World world;
    world.scene->physicsWorld().setGravity({ 0, 0 });
    // Each a column of its own, rising at its own speed, touching none.
    std::vector<std::shared_ptr<SKSpriteNode>> nodes;
    std::vector<int> framesIn;
    // Speeds of 60, 120, 180 points a second by index, in columns 40 apart.
    const auto speed = [](size_t i) { return 60.0 * static_cast<double>(i + 1); };
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto body = box({ 1, 0, 0 });
            body->setLinearDamping(0);
            body->setVelocity({ 0, speed(nodes.size()) });
            nodes.push_back(world.add(body, { 40.0 * static_cast<double>(nodes.size()), 0 }));
            framesIn.push_back(0);
        }
    };
    const auto step = [&] {
        world.run(1);
        size_t present = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!nodes[i]->parent())
                continue;
            ++present;
            ++framesIn[i];
            // A present box has risen speed × frames / 60. For example, box 1 after 3 frames is at
            // 120 × 3 / 60 = 6.
            EXPECT_NEAR(nodes[i]->position().y, speed(i) * framesIn[i] * kFrame, 0.05) << "body " << i;
        }
        // Box2D holds exactly one body per node still in the scene, so removed bodies were dropped
        // and new ones made.
        EXPECT_EQ(world.scene->physicsWorld().box2DBodyCount(), present);
    };
    // Rounds of bodies joining, then leaving at random, simulated and
    // waiting ones alike, and a step.
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Each round adds 0 to 3 new boxes. Then each box still present, new ones included, has a
        // one-in-three chance of leaving.
        add(static_cast<int>(random() % 4));
        for (const auto& node : nodes) {
            if (node->parent() && random() % 3 == 0)
                node->removeFromParent();
        }
        step();
    }
}

TEST(SKPhysicsBody, WhatABodyIsGivenBeforeItsFirstStepApplies)
{
    struct Case {
        const char* what;
        std::function<void(SKPhysicsBody&, SKNode&)> change;
        // Read right after the change.
        CGVector velocity;
        double angularVelocity;
        // After half a second.
        CGPoint position;
        double zRotation;
    };
    const double nan = std::nan("");
    // The body weighs 1 kg: 0.4 N·s makes 0.4 m/s, 60 points a second.
    const Case cases[] = {
        { "a velocity", [](SKPhysicsBody& body, SKNode&) { body.setVelocity({ 60, 0 }); }, { 60, 0 }, 0, { 130, 100 }, 0 },
        { "an impulse", [](SKPhysicsBody& body, SKNode&) { body.applyImpulse({ 0.4, 0 }); }, { 60, 0 }, 0, { 130, 100 }, 0 },
        { "an impulse after a new mass",
            [](SKPhysicsBody& body, SKNode&) {
                // At 2 kg the same impulse gives 0.2 m/s, 30 points a second, so 15 points in half
                // a second.
                body.setMass(2);
                body.applyImpulse({ 0.4, 0 });
            },
            { 30, 0 }, 0, { 115, 100 }, 0 },
        { "a spin", [](SKPhysicsBody& body, SKNode&) { body.setAngularVelocity(1); }, { 0, 0 }, 1, { 100, 100 }, 0.5 },
        { "its node moved and turned",
            [](SKPhysicsBody&, SKNode& node) {
                node.setPosition({ 200, 50 });
                node.setZRotation(1);
            },
            { 0, 0 }, 0, { 200, 50 }, 1 },
        { "its node moved, then to no usable place",
            [nan](SKPhysicsBody&, SKNode& node) {
                node.setPosition({ 200, 50 });
                // The NaN position is refused, leaving the earlier move to (200, 50).
                node.setPosition({ nan, 0 });
            },
            { 0, 0 }, 0, { 200, 50 }, 0 },
        // Box2D stops a body made static and takes no velocity for one.
        { "a push and a spin, then made static and dynamic again",
            [](SKPhysicsBody& body, SKNode&) {
                body.applyImpulse({ 0.4, 0 });
                body.setAngularVelocity(1);
                body.setDynamic(false);
                body.setDynamic(true);
            },
            { 0, 0 }, 0, { 100, 100 }, 0 },
        { "a velocity and a spin while static",
            [](SKPhysicsBody& body, SKNode&) {
                body.setDynamic(false);
                body.setVelocity({ 60, 0 });
                body.setAngularVelocity(1);
                body.setDynamic(true);
            },
            { 0, 0 }, 0, { 100, 100 }, 0 },
        { "a velocity out of the world, rejoining static, made dynamic",
            [](SKPhysicsBody& body, SKNode& node) {
                // The node leaves while its scene is kept aside, takes a velocity while out, and
                // comes back static before being made dynamic.
                auto scene = node.scene();
                node.removeFromParent();
                body.setVelocity({ 60, 0 });
                body.setDynamic(false);
                scene->addChild(node.shared_from_this());
                body.setDynamic(true);
            },
            { 0, 0 }, 0, { 100, 100 }, 0 },
        // And stops the spin of a body whose rotation is locked.
        { "a spin, then rotation locked",
            [](SKPhysicsBody& body, SKNode&) {
                body.setAngularVelocity(1);
                body.setAllowsRotation(false);
            },
            { 0, 0 }, 0, { 100, 100 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        World world;
        world.scene->physicsWorld().setGravity({ 0, 0 });
        auto body = SKPhysicsBody::bodyWithRectangleOfSize({ 10, 10 });
        body->setMass(1);
        body->setLinearDamping(0);
        body->setAngularDamping(0);
        auto node = world.add(body, { 100, 100 });
        c.change(*body, *node);
        // Read back at once, before any step has made a Box2D body.
        EXPECT_NEAR(body->velocity().dx, c.velocity.dx, 1e-3);
        EXPECT_NEAR(body->velocity().dy, c.velocity.dy, 1e-3);
        EXPECT_NEAR(body->angularVelocity(), c.angularVelocity, 1e-6);
        world.run(30);
        // 30 frames are half a second: 60 points a second moves 30, and 1 rad/s turns 0.5.
        EXPECT_NEAR(node->position().x, c.position.x, 0.01);
        EXPECT_NEAR(node->position().y, c.position.y, 0.01);
        EXPECT_NEAR(node->zRotation(), c.zRotation, 1e-4);
    }
}

TEST(SKPhysicsBody, BodiesThatJoinInOneTurnTouchInTheFirstStep)
{
    TestEnvironment env;
    World world;
    world.scene->physicsWorld().setGravity({ 0, 0 });
    auto log = std::make_shared<ContactLog>();
    world.scene->physicsWorld().setContactDelegate(log);
    // Overlapping, passing through each other.
    auto first = world.add(box({ 1, 0, 0 }), { 200, 200 });
    // The centres are 10 apart with 20-point boxes, so the boxes overlap from the start. Collision
    // masks of 0 let them pass through.
    auto second = world.add(box({ 2, 0, 0 }), { 210, 200 });
    // Only the second body reports, and only about category 1, so one pair is expected.
    second->physicsBody()->setContactTestBitMask(1);
    EXPECT_TRUE(log->contacts.empty());
    // Both bodies enter Box2D in the same step, and their overlap is reported in it.
    world.run(1);
    ASSERT_EQ(log->contacts.size(), 1u);
    const auto& [a, b] = log->contacts[0];
    // The order of A and B is not fixed.
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first));
}
