/*
 * Checks CALayer geometry, observation, tree, conversion, effects and deferred layout. The frame
 * is derived from position, bounds, anchor point and transform, and setting the frame solves back
 * for position and bounds size. Changes only mark layers for layout; a later pass run by the
 * environment's queue lays each marked layer out once, superlayers first. Deep chains must work
 * for layout, point conversion and release without recursion.
 */
#include "platform/quartzcore/CALayer.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/tests/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;

std::shared_ptr<CALayer> makeLayer(CGRect frame)
{
    auto layer = CALayer::create();
    layer->setFrame(frame);
    return layer;
}

} // namespace

TEST(CALayerGeometry, FrameFollowsPositionBoundsAnchorAndTransform)
{
    TestEnvironment env;
    struct Case {
        const char* name;
        CGPoint position;
        CGRect bounds;
        CGPoint anchor;
        CATransform3D transform;
        CGRect frame;
    };
    // A 100×80 bounds centred at (50,40) and scaled by (2, 0.5) becomes 200×40 about the same
    // centre, at (−50, 20). A quarter turn swaps the sides to 80×100 about (50,40), at (10, −10).
    // The z of a translation is ignored.
    const Case cases[] = {
        { "centred anchor", { 50, 40 }, CGRectMake(0, 0, 100, 80), { 0.5, 0.5 }, CATransform3DIdentity, CGRectMake(0, 0, 100, 80) },
        { "bounds origin does not move the frame", { 50, 40 }, CGRectMake(30, -10, 100, 80), { 0.5, 0.5 }, CATransform3DIdentity, CGRectMake(0, 0, 100, 80) },
        { "top-left anchor", { 50, 40 }, CGRectMake(0, 0, 100, 80), { 0, 0 }, CATransform3DIdentity, CGRectMake(50, 40, 100, 80) },
        { "scale about the anchor", { 50, 40 }, CGRectMake(0, 0, 100, 80), { 0.5, 0.5 }, CATransform3DMakeScale(2, 0.5, 1), CGRectMake(-50, 20, 200, 40) },
        { "scale about a corner", { 0, 0 }, CGRectMake(0, 0, 100, 80), { 0, 0 }, CATransform3DMakeScale(2, 2, 1), CGRectMake(0, 0, 200, 160) },
        { "quarter turn", { 50, 40 }, CGRectMake(0, 0, 100, 80), { 0.5, 0.5 }, CATransform3DMakeRotation(kQuarterTurn, 0, 0, 1), CGRectMake(10, -10, 80, 100) },
        { "translation", { 50, 40 }, CGRectMake(0, 0, 100, 80), { 0.5, 0.5 }, CATransform3DMakeTranslation(5, -5, 9), CGRectMake(5, -5, 100, 80) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = CALayer::create();
        layer->setAnchorPoint(c.anchor);
        layer->setBounds(c.bounds);
        layer->setPosition(c.position);
        layer->setTransform(c.transform);
        expectNear(layer->frame(), c.frame);
    }
}

TEST(CALayerGeometry, SettingTheFrameGivesItBackUnderScalesAndQuarterTurns)
{
    TestEnvironment env;
    const CATransform3D transforms[] = { CATransform3DIdentity, CATransform3DMakeScale(2, 3, 1),
        CATransform3DMakeRotation(kQuarterTurn, 0, 0, 1), CATransform3DMakeTranslation(7, 8, 0) };
    for (const auto& transform : transforms) {
        SCOPED_TRACE(::testing::PrintToString(transform));
        auto layer = CALayer::create();
        layer->setBounds(CGRectMake(5, 5, 1, 1));
        layer->setTransform(transform);
        // Setting the frame recovers the bounds size through the transform, so a quarter turn
        // gives bounds 30×60, and it places the position so the frame comes back exactly.
        layer->setFrame(CGRectMake(10, 20, 60, 30));
        expectNear(layer->frame(), CGRectMake(10, 20, 60, 30));
        EXPECT_EQ(layer->bounds().origin, CGPointMake(5, 5)) << "the frame never moves the bounds origin";
    }
}

TEST(CALayerObservation, PositionAndBoundsPostOnlyRealChangesWithOldAndNewValues)
{
    TestEnvironment env;
    auto layer = makeLayer(CGRectMake(0, 0, 10, 10));
    auto observer = std::make_shared<int>();
    std::vector<std::string> log;
    // Only position and bounds are observed; std::any_cast throws if a change carries another
    // type.
    auto record = [&](const std::string& key, const KeyValueChange& change) {
        if (key == "position")
            log.push_back(key + " " + ::testing::PrintToString(std::any_cast<CGPoint>(change.oldValue)) + " -> "
                + ::testing::PrintToString(std::any_cast<CGPoint>(change.newValue)));
        else
            log.push_back(key + " " + ::testing::PrintToString(std::any_cast<CGRect>(change.oldValue)) + " -> "
                + ::testing::PrintToString(std::any_cast<CGRect>(change.newValue)));
    };
    layer->addObserver(observer, "position", record);
    layer->addObserver(observer, "bounds", record);

    // makeLayer's frame (0,0,10,10) with the default anchor already put the position at (5,5), so
    // neither call changes anything.
    layer->setPosition({ 5, 5 }); // unchanged
    layer->setFrame(CGRectMake(0, 0, 10, 10)); // unchanged
    EXPECT_TRUE(log.empty());

    layer->setPosition({ 6, 5 });
    layer->setBounds(CGRectMake(0, 0, 20, 10));
    // After the moves the frame is (−4, 0, 20, 10). Asking for (0, 0, 20, 10) shifts the position
    // to (10, 5) and leaves the bounds alone, so only position posts.
    layer->setFrame(CGRectMake(0, 0, 20, 10)); // same bounds, new position
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "position " + ::testing::PrintToString(CGPointMake(5, 5)) + " -> " + ::testing::PrintToString(CGPointMake(6, 5)));
    EXPECT_EQ(log[1], "bounds " + ::testing::PrintToString(CGRectMake(0, 0, 10, 10)) + " -> " + ::testing::PrintToString(CGRectMake(0, 0, 20, 10)));
    EXPECT_EQ(log[2], "position " + ::testing::PrintToString(CGPointMake(6, 5)) + " -> " + ::testing::PrintToString(CGPointMake(10, 5)));
}

TEST(CALayerTree, SublayerOrderingAndReparenting)
{
    TestEnvironment env;
    auto parent = CALayer::create();
    auto a = CALayer::create(), b = CALayer::create(), c = CALayer::create(), d = CALayer::create();
    using Layers = std::vector<std::shared_ptr<CALayer>>;

    parent->addSublayer(a);
    parent->addSublayer(b);
    parent->insertSublayer(c, 1);
    EXPECT_EQ(parent->sublayers(), (Layers { a, c, b }));
    parent->insertSublayerBelow(d, a);
    EXPECT_EQ(parent->sublayers(), (Layers { d, a, c, b }));
    parent->insertSublayerAbove(d, b); // moves within the same parent
    EXPECT_EQ(parent->sublayers(), (Layers { a, c, b, d }));
    // Indexes clamp to the list: from {a, c, b, d}, a at 99 goes last, giving {c, b, d, a}, and b
    // at −3 goes first, giving {b, c, d, a}.
    parent->insertSublayer(a, 99); // clamped
    parent->insertSublayer(b, -3);
    EXPECT_EQ(parent->sublayers(), (Layers { b, c, d, a }));

    auto other = CALayer::create();
    other->addSublayer(c); // leaves the old parent
    EXPECT_EQ(parent->sublayers(), (Layers { b, d, a }));
    EXPECT_EQ(c->superlayer(), other);
    c->removeFromSuperlayer();
    EXPECT_EQ(c->superlayer(), nullptr);
    EXPECT_TRUE(other->sublayers().empty());

    // front() returns b while it is still a sublayer of parent; the add must take it out of that
    // list.
    other->addSublayer(parent->sublayers().front()); // straight out of the old superlayer's list
    EXPECT_EQ(parent->sublayers(), (Layers { d, a }));
    EXPECT_EQ(b->superlayer(), other);

    std::weak_ptr<CALayer> weakParent = parent;
    parent.reset();
    EXPECT_TRUE(weakParent.expired()) << "sublayers must not keep their superlayer alive";
    EXPECT_EQ(a->superlayer(), nullptr);
}

TEST(CALayerTreeDeathTest, AddingALayerBelowItselfIsFatal)
{
    // The threadsafe style runs the death case in a fresh process that reruns the test from the
    // start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({
        TestEnvironment env;
        auto parent = CALayer::create();
        auto child = CALayer::create();
        parent->addSublayer(child);
        child->addSublayer(parent);
    }, "sublayer of itself");
}

TEST(CALayerConversion, PointsAndRectsBetweenLayers)
{
    TestEnvironment env;
    // root (0,0,400,800)
    //   a at (10,20) 200x200, bounds origin (0,50)
    //     b at (30,40) 100x100, scaled 2 about its centre
    //   c at (100,300) 100x50, quarter turn about its centre
    // other root at (1000,0) 100x100 (a separate tree)
    auto root = makeLayer(CGRectMake(0, 0, 400, 800));
    auto a = makeLayer(CGRectMake(10, 20, 200, 200));
    a->setBounds(CGRectMake(0, 50, 200, 200));
    auto b = makeLayer(CGRectMake(30, 40, 100, 100));
    b->setTransform(CATransform3DMakeScale(2, 2, 1));
    auto c = makeLayer(CGRectMake(100, 300, 100, 50));
    c->setTransform(CATransform3DMakeRotation(kQuarterTurn, 0, 0, 1));
    auto other = makeLayer(CGRectMake(1000, 0, 100, 100));
    root->addSublayer(a);
    a->addSublayer(b);
    root->addSublayer(c);

    struct Case {
        const char* name;
        std::shared_ptr<CALayer> from;
        std::shared_ptr<CALayer> to;
        CGPoint point;
        CGPoint expected;
    };
    // a's bounds origin (0, 50) is its top-left, so (0, 50) in a is its frame origin (10, 20). b's
    // centre in a is (80, 90); scaled by 2, b's (0, 0) lands at a's (−20, −10), which is (−10,
    // −40) in root. c's corner is (−50, −25) from its centre (150, 325); the quarter turn takes
    // that offset to (25, −50), giving (175, 275).
    const Case cases[] = {
        { "child to parent with bounds origin", a, root, { 0, 50 }, { 10, 20 } },
        { "parent to child with bounds origin", root, a, { 10, 20 }, { 0, 50 } },
        { "scaled grandchild to root", b, root, { 0, 0 }, { 10 + 30 - 50, 20 - 50 + 40 - 50 } },
        { "scaled grandchild centre stays", b, a, { 50, 50 }, { 80, 90 } },
        { "rotated layer to root", c, root, { 0, 0 }, { 175, 275 } },
        { "between cousins", b, c, { 50, 50 }, { -215, 85 } },
        { "null is the root", b, nullptr, { 0, 0 }, { -10, -40 } },
        { "across trees through the roots' space", other, root, { 0, 0 }, { 1000, 0 } },
        { "to itself", b, b, { 3, 4 }, { 3, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.from->convertPoint(c.point, c.to), c.expected);
        // Each case is also checked in reverse, so the two conversion directions must invert each
        // other.
        expectNear(c.from->convertPointFrom(c.expected, c.to), c.point);
    }

    // Rects map to the bounding box of their corners.
    expectNear(b->convertRect(b->bounds(), root), CGRectMake(-10, -40, 200, 200));
    // A quarter-turned rectangle maps onto an axis-aligned one, so its bounding box is exactly the
    // frame.
    expectNear(c->convertRect(c->bounds(), root), c->frame());
    expectNear(root->convertRectFrom(c->bounds(), c), c->frame());
    EXPECT_TRUE(CGRectIsNull(b->convertRect(CGRectNull, root)));
}

TEST(CALayerConversion, PerspectiveTransformsRoundTrip)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 400, 400));
    auto tilted = makeLayer(CGRectMake(100, 100, 200, 200));
    CATransform3D perspective = CATransform3DIdentity;
    // A negative m34 adds perspective, so the tilted layer's map is projective rather than affine.
    perspective.m34 = -1.0 / 500;
    tilted->setTransform(CATransform3DRotate(perspective, 0.4, 0, 1, 0));
    root->addSublayer(tilted);

    for (CGPoint p : { CGPointMake(0, 0), CGPointMake(200, 0), CGPointMake(37, 151) }) {
        const CGPoint there = tilted->convertPoint(p, root);
        expectNear(tilted->convertPointFrom(there, root), p);
    }
    // The centre sits on the rotation axis and does not move.
    expectNear(tilted->convertPoint(CGPointMake(100, 100), root), CGPointMake(200, 200));
}

TEST(CALayerEffects, BlurRadiusRefusesBadValuesAndEffectsReachThePresentation)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    layer->setBlurRadius(12);
    for (double bad : { -1.0, std::nan(""), double(INFINITY) })
        layer->setBlurRadius(bad);
    layer->setCompositingFilter("CIOverlayBlendMode");
    auto shown = layer->presentationLayer();
    EXPECT_EQ(shown->blurRadius(), 12);
    EXPECT_EQ(shown->compositingFilter(), "CIOverlayBlendMode");
}

namespace {

// Sizes every sublayer to its bounds, as a container of full-size layers
// does, and notes the order in which such layers are laid out.
class FillingLayer : public CALayer {
public:
    // The order log is not owned; when one is given it must outlive every layout of this layer.
    static std::shared_ptr<FillingLayer> create(std::vector<const CALayer*>* order = nullptr)
    {
        auto layer = std::shared_ptr<FillingLayer>(new FillingLayer);
        layer->m_order = order;
        return layer;
    }
    void layoutSublayers() override
    {
        ++layouts;
        if (m_order)
            m_order->push_back(this);
        for (const auto& sublayer : sublayers())
            sublayer->setFrame(bounds());
        // std::exchange clears the flag as it reads it, so only one layout adds a sublayer. That
        // add marks the layer again from within its own layout.
        if (std::exchange(addsOneOnLayout, false))
            addSublayer(CALayer::create());
    }
    int layouts = 0;
    bool addsOneOnLayout = false;

private:
    std::vector<const CALayer*>* m_order = nullptr;
};

} // namespace

TEST(CALayerLayout, ChangesMarkTheLayerAndTheNextPassLaysItOutOnce)
{
    TestEnvironment env;
    auto container = FillingLayer::create();
    container->setFrame(CGRectMake(10, 20, 300, 200));
    const auto first = CALayer::create(), second = CALayer::create();
    container->addSublayer(first);
    container->addSublayer(second);
    // The resize and both inserts only mark the container; the pass below lays it out once for all
    // three.
    EXPECT_EQ(container->layouts, 0) << "nothing lays out on the spot";
    EXPECT_TRUE(container->needsLayout());
    env.runUntilIdle();
    EXPECT_EQ(container->layouts, 1) << "a resize and two inserts, one layout";
    EXPECT_FALSE(container->needsLayout());
    EXPECT_EQ(second->frame(), CGRectMake(0, 0, 300, 200));

    // The position change and the bounds origin shift keep the size at 300×200, so no layout is
    // marked.
    container->setPosition({ 50, 50 });
    container->setBounds(CGRectMake(5, 5, 300, 200));
    env.runUntilIdle();
    EXPECT_EQ(container->layouts, 1) << "moving without resizing lays nothing out";

    second->removeFromSuperlayer();
    env.runUntilIdle();
    EXPECT_EQ(container->layouts, 2) << "a removal marks the layer";

    // Marked again by its own layout: laid out again, but in the next pass.
    container->addsOneOnLayout = true;
    container->setBounds(CGRectMake(0, 0, 10, 10));
    // One pass lays the container out once. The sublayer its layout adds marks it again, and that
    // mark waits for the next pass rather than looping inside this one.
    CALayer::layoutMarkedLayers();
    EXPECT_EQ(container->layouts, 3);
    EXPECT_TRUE(container->needsLayout());
    env.runUntilIdle();
    EXPECT_EQ(container->layouts, 4);
    // `first` and the sublayer added during layout remain; the added one is sized to the new 10×10
    // bounds in the following pass.
    EXPECT_EQ(container->sublayers().size(), 2u);
    EXPECT_EQ(container->sublayers()[1]->frame(), CGRectMake(0, 0, 10, 10));
}

TEST(CALayerLayout, SuperlayersLayOutBeforeTheirSublayersWhateverTheOrderMarked)
{
    TestEnvironment env;
    std::vector<const CALayer*> order;
    auto top = FillingLayer::create(&order), middle = FillingLayer::create(&order), bottom = FillingLayer::create(&order);
    top->addSublayer(middle);
    middle->addSublayer(bottom);
    bottom->addSublayer(CALayer::create());
    env.runUntilIdle();
    order.clear();

    // Marked deepest first; each layout resizes the next layer down.
    bottom->setNeedsLayout();
    middle->setNeedsLayout();
    // The top layer is marked by its resize. Each layout gives the next layer down its own 40×40
    // bounds, so laying out bottom before middle would size its sublayer from stale bounds.
    top->setBounds(CGRectMake(0, 0, 40, 40));
    env.runUntilIdle();
    EXPECT_EQ(order, (std::vector<const CALayer*> { top.get(), middle.get(), bottom.get() }));
    EXPECT_EQ(bottom->sublayers()[0]->bounds().size, CGSizeMake(40, 40));
}

TEST(CALayerLayout, ADeepChainIsLaidOutConvertedAndReleasedWithoutRecursion)
{
    TestEnvironment env;
    constexpr int kDepth = 200'000;
    auto root = FillingLayer::create();
    root->setFrame(CGRectMake(0, 0, 8, 8));
    std::shared_ptr<CALayer> deepest = root;
    for (int i = 0; i < kDepth; ++i) {
        auto next = FillingLayer::create();
        deepest->addSublayer(next);
        deepest = std::move(next);
    }
    env.runUntilIdle();
    EXPECT_EQ(deepest->bounds().size, CGSizeMake(8, 8)) << "the size reached the bottom in one pass";
    // Every layer in the chain has the frame (0, 0, 8, 8). Moving the deepest position from (4, 4)
    // to (5, 5) shifts it by (1, 1), so (1, 1) in it is (2, 2) in root.
    deepest->setPosition({ 5, 5 });
    EXPECT_EQ(deepest->convertPoint({ 1, 1 }, root), CGPointMake(2, 2));
    EXPECT_EQ(deepest->convertPointFrom({ 2, 2 }, root), CGPointMake(1, 1));
    std::weak_ptr<CALayer> bottom = deepest;
    deepest.reset();
    // Releasing the root frees all 200,000 layers, and the deepest one expires with them.
    root.reset();
    EXPECT_TRUE(bottom.expired());
}
