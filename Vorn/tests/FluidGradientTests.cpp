/*
 * Tests FluidGradientView and the declarative FluidGradient wrapper on a virtual clock with a
 * seeded random source. The view keeps blobs in two containers: a base layer, and a highlight
 * layer drawn with an overlay blend. Each BlobLayer is a radial gradient with a random centre and
 * extent, and is animated to a new place when its nextAnimationTime comes. One timer is armed for
 * the earliest due blob; update(speed) pauses or resumes it, and application notifications drop
 * and re-arm it. The hosted tests check the blur wrapper, the coordinator that passes changed
 * props to one lasting view, release of the whole chain, and a rendered image.
 */
#include "Vorn/FluidGradient.h"

#include "platform/declarative/UIHostingController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/quartzcore/CABase.h"
#include "platform/quartzcore/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

Color color(double red, double green, double blue)
{
    // Opaque colour from red, green and blue components in 0...1.
    return Color(UIColor::colorWithCGColor({ red, green, blue, 1 }));
}

std::vector<Color> palette(size_t count)
{
    // Distinct colours by index: red rises and blue falls by 0.1 per step, so indices up to 10
    // stay within 0...1.
    std::vector<Color> colors;
    for (size_t i = 0; i < count; ++i)
        colors.push_back(color(0.1 * double(i), 0.5, 1 - 0.1 * double(i)));
    return colors;
}

std::vector<std::shared_ptr<BlobLayer>> blobsOf(const CALayer& container)
{
    std::vector<std::shared_ptr<BlobLayer>> blobs;
    // dynamic_pointer_cast leaves a null entry for any sublayer that is not a BlobLayer, which the
    // tests catch with ASSERT_TRUE.
    for (const auto& sublayer : container.sublayers())
        blobs.push_back(std::dynamic_pointer_cast<BlobLayer>(sublayer));
    return blobs;
}

// A gradient view on the virtual clock, with a seeded random source.
class FluidGradientViewTest : public ::testing::Test {
protected:
    // Seed 11 makes random centres, extents and intervals repeat from run to run.
    void SetUp() override { SystemRandomNumberGenerator::shared().seed(11); }

    std::shared_ptr<FluidGradientView> makeView(size_t blobs, size_t highlights, double speed, CGRect frame = CGRectMake(0, 0, 300, 600))
    {
        auto view = FluidGradientView::create(palette(blobs), palette(highlights), speed);
        // runUntilIdle after setting the frame lets layout and the first timer arming happen
        // before the test looks.
        view->setFrame(frame);
        env.runUntilIdle();
        return view;
    }

    static std::vector<std::shared_ptr<BlobLayer>> allBlobs(const FluidGradientView& view)
    {
        auto blobs = blobsOf(*view.baseLayer());
        auto highlights = blobsOf(*view.highlightLayer());
        // Base blobs come first, then highlights, so indices line up between calls on the same
        // view.
        blobs.insert(blobs.end(), highlights.begin(), highlights.end());
        return blobs;
    }

    // Remembers every timer the view armed, to count those still pending.
    int pendingTimers(const FluidGradientView& view)
    {
        // A timer is recorded only when it differs from the last one seen, so polling the same
        // timer twice does not count it twice.
        if (view.scheduledTimer() && (m_seen.empty() || m_seen.back().lock() != view.scheduledTimer()))
            m_seen.push_back(view.scheduledTimer());
        int pending = 0;
        for (const auto& weak : m_seen) {
            if (auto timer = weak.lock(); timer && timer->isValid())
                ++pending;
        }
        return pending;
    }

    TestEnvironment env;

private:
    std::vector<std::weak_ptr<NSTimer>> m_seen;
};

TEST_F(FluidGradientViewTest, NewViewHasOneSoftBlobPerColourInTheUnitSquare)
{
    auto view = makeView(3, 2, 1);

    ASSERT_EQ(view->layer()->sublayers().size(), 2u);
    EXPECT_EQ(view->layer()->sublayers()[0], view->baseLayer());
    EXPECT_EQ(view->layer()->sublayers()[1], view->highlightLayer());
    EXPECT_EQ(view->baseLayer()->compositingFilter(), "");
    EXPECT_EQ(view->highlightLayer()->compositingFilter(), "CIOverlayBlendMode");
    const auto base = blobsOf(*view->baseLayer());
    ASSERT_EQ(base.size(), 3u);
    ASSERT_EQ(blobsOf(*view->highlightLayer()).size(), 2u);
    for (size_t i = 0; i < base.size(); ++i) {
        // Each blob is solid colour from its centre out to 0.9 of its radius, then fades to the
        // same colour with alpha 0 at the edge.
        const RGBAColor solid = palette(3)[i].uiColor().CGColor();
        RGBAColor clear = solid;
        clear.alpha = 0;
        EXPECT_EQ(base[i]->colors(), (std::vector<RGBAColor> { solid, solid, clear }));
        EXPECT_EQ(base[i]->locations(), (std::vector<double> { 0, 0.9, 1 }));
    }
    for (const auto& blob : allBlobs(*view)) {
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->type(), CAGradientLayer::Type::Radial);
        // Every blob covers the whole view frame; its shape comes from startPoint and endPoint in
        // unit coordinates.
        EXPECT_EQ(blob->frame(), CGRectMake(0, 0, 300, 600));
        EXPECT_EQ(blob->opacity(), 1);
        const CGPoint centre = blob->startPoint();
        EXPECT_TRUE(centre.x >= 0 && centre.x <= 1 && centre.y >= 0 && centre.y <= 1);
        // Made before any layout, so with aspect 1.
        const double width = blob->endPoint().x - centre.x, height = blob->endPoint().y - centre.y;
        // The extent's width lies in 0.15...0.75, and its height is 0.25 to 1.75 times the width
        // when the aspect is 1.
        EXPECT_TRUE(width >= 0.15 && width <= 0.75) << width;
        EXPECT_TRUE(height >= 0.25 * width && height <= 1.75 * width) << height / width;
    }
}

TEST_F(FluidGradientViewTest, ExtentsFollowTheLayersAspectWhenWiderThanTall)
{
    struct Case {
        CGRect frame;
        double lowest, highest; // of height / width
    };
    // The height-to-width bounds depend on the frame: 200 x 100 doubles both ends to 0.5...3.5,
    // while tall, empty or zero-height frames keep 0.25...1.75.
    for (const auto& [frame, lowest, highest] : {
             Case { CGRectMake(0, 0, 200, 100), 0.5, 3.5 },
             Case { CGRectMake(0, 0, 100, 200), 0.25, 1.75 },
             Case { CGRectZero, 0.25, 1.75 },
             Case { CGRectMake(0, 0, 200, 0), 0.25, 1.75 }, // no height: as if square
         }) {
        auto blob = BlobLayer::create(color(1, 0, 0));
        blob->setFrame(frame);
        double lowestSeen = INFINITY, highestSeen = 0;
        // 2000 draws are enough for the extremes to come within 5% of each bound, which the last
        // two checks require.
        for (int i = 0; i < 2000; ++i) {
            const CGSize extent = blob->newSize();
            ASSERT_TRUE(extent.width >= 0.15 && extent.width <= 0.75);
            lowestSeen = std::min(lowestSeen, extent.height / extent.width);
            highestSeen = std::max(highestSeen, extent.height / extent.width);
        }
        EXPECT_GE(lowestSeen, lowest) << frame.size.width << "x" << frame.size.height;
        EXPECT_LE(highestSeen, highest);
        EXPECT_LT(lowestSeen, lowest * 1.05); // the range is used, not just bounded
        EXPECT_GT(highestSeen, highest * 0.95);
    }
}

TEST_F(FluidGradientViewTest, RecolouringKeepsBlobsInPlaceAndOnlyTheCountChangesLayers)
{
    struct Case {
        size_t before, after;
    };
    for (auto [before, after] : { Case { 5, 3 }, Case { 3, 5 } }) {
        auto view = makeView(before, 0, 1);
        env.advance(2.0); // every blob has moved at least once
        const auto old = blobsOf(*view->baseLayer());
        std::vector<CGPoint> centres;
        std::vector<double> times;
        for (const auto& blob : old) {
            centres.push_back(blob->startPoint());
            times.push_back(blob->nextAnimationTime());
        }
        // All-red colours make it plain which blobs were recoloured in place.
        const auto colors = std::vector<Color>(after, color(1, 0, 0));

        // create on a filled container recolours blobs by index and appends or removes blobs at
        // the end. Kept blobs retain their centres, due times and running animations.
        view->create(colors, *view->baseLayer());

        const auto now = blobsOf(*view->baseLayer());
        ASSERT_EQ(now.size(), after);
        for (size_t i = 0; i < after; ++i) {
            EXPECT_EQ(now[i]->colors().front(), colors[i].uiColor().CGColor());
            if (i >= before) {
                EXPECT_EQ(now[i]->nextAnimationTime(), 0) << "appended";
                continue;
            }
            EXPECT_EQ(now[i], old[i]);
            EXPECT_EQ(now[i]->startPoint(), centres[i]);
            EXPECT_EQ(now[i]->nextAnimationTime(), times[i]);
            EXPECT_FALSE(now[i]->animationKeys().empty());
        }
        for (size_t i = after; i < before; ++i)
            EXPECT_EQ(old[i]->superlayer(), nullptr) << "the surplus goes from the end";
    }
}

TEST_F(FluidGradientViewTest, BlobsFirstMoveAfterAFreshIntervalThenKeepMovingAtTheirSpeed)
{
    // Speed divides every interval: at 2, a move lasts 0.5 s and the wait between moves is 0.4 to
    // 0.6 s.
    for (double speed : { 1.0, 2.0 }) {
        auto view = makeView(3, 2, speed);
        const double start = env.now();
        const auto blobs = allBlobs(*view);
        std::vector<double> lastMove(blobs.size(), start);
        std::vector<int> moves(blobs.size(), 0);
        std::vector<double> due;
        for (const auto& blob : blobs)
            due.push_back(blob->nextAnimationTime());

        // 600 steps of 5 ms cover 3 s, so each blob must move at least twice at speed 1 and at
        // least five times at speed 2.
        for (int step = 0; step < 600; ++step) {
            env.advance(0.005);
            for (size_t i = 0; i < blobs.size(); ++i) {
                const auto& blob = blobs[i];
                // A blob whose due time is unchanged has not moved in this step.
                if (blob->nextAnimationTime() == due[i])
                    continue;
                // Moved exactly when due, 0.8 to 1.2 moves' lengths after the last start.
                const double gap = env.now() - lastMove[i];
                // The 5 ms slack is the step size, since a move is only seen at the end of the
                // step in which it happens.
                EXPECT_GE(gap, 0.8 / speed - 0.005) << speed;
                EXPECT_LE(gap, 1.2 / speed + 0.005) << speed;
                EXPECT_LE(due[i], CACurrentMediaTime());
                // The next due time is counted from the old due time and not from now, so lateness
                // does not pile up.
                const double next = blob->nextAnimationTime() - due[i];
                EXPECT_TRUE(next >= 0.8 / speed && next <= 1.2 / speed) << next;
                auto opacity = std::dynamic_pointer_cast<CABasicAnimation>(blob->animationForKey("opacity"));
                ASSERT_TRUE(opacity);
                // The opacity animation lasts one move (1/speed), stays in place when done, and
                // ends between 0.5 and 1.
                EXPECT_DOUBLE_EQ(opacity->duration(), 1 / speed);
                EXPECT_FALSE(opacity->isRemovedOnCompletion());
                EXPECT_EQ(opacity->fillMode(), CAAnimation::FillMode::Forwards);
                EXPECT_TRUE(blob->opacity() >= 0.5 && blob->opacity() <= 1) << blob->opacity();
                EXPECT_EQ(blob->animationKeys(), (std::vector<std::string> { "opacity", "startPoint", "endPoint" }));
                lastMove[i] = env.now();
                due[i] = blob->nextAnimationTime();
                ++moves[i];
            }
        }
        for (int count : moves)
            EXPECT_GE(count, int(3 * speed) - 1) << speed;
        // After all those moves, only one timer is pending.
        EXPECT_EQ(pendingTimers(*view), 1);
    }
}

TEST_F(FluidGradientViewTest, AMoveStartsFromWhatWasLastDisplayed)
{
    auto view = makeView(1, 0, 1);
    auto blob = blobsOf(*view->baseLayer()).at(0);
    env.advance(1.2); // the first move is under way
    // Stops 0.1 s before the blob's next move, while the presentation layer still shows an
    // in-between centre.
    env.advance(blob->nextAnimationTime() - env.now() - 0.1);
    const CGPoint shown = std::static_pointer_cast<CAGradientLayer>(blob->presentationLayer())->startPoint();
    EXPECT_NE(shown, blob->startPoint()) << "mid-move";
    env.advance(0.1);
    auto move = std::dynamic_pointer_cast<CABasicAnimation>(blob->animationForKey("startPoint"));
    ASSERT_TRUE(move);
    // The new move's fromValue is taken from the displayed centre, not the model value, so the
    // blob does not jump; the 0.05 tolerance allows for the 0.1 s that passed after the sample.
    const CGPoint from = std::get<CGPoint>(*move->fromValue());
    EXPECT_NEAR(from.x, shown.x, 0.05);
    EXPECT_NEAR(from.y, shown.y, 0.05);
    EXPECT_EQ(std::get<CGPoint>(*move->toValue()), blob->startPoint());
}

TEST_F(FluidGradientViewTest, OneTimerForTheEarliestBlobNeverSoonerThanTenMilliseconds)
{
    auto view = makeView(3, 0, 1);
    ASSERT_TRUE(view->scheduledTimer());
    double earliest = INFINITY;
    for (const auto& blob : allBlobs(*view))
        earliest = std::min(earliest, blob->nextAnimationTime());
    // The one timer fires when the earliest blob is due.
    EXPECT_NEAR(view->scheduledTimer()->fireDate(), earliest, 1e-9);

    // Speed 0 invalidates the timer and clears it.
    view->update(0);
    EXPECT_EQ(view->scheduledTimer(), nullptr);
    EXPECT_EQ(pendingTimers(*view), 0);

    // Due in 5 ms: not postponed (it is not yet due), but the timer waits 10 ms.
    blobsOf(*view->baseLayer()).at(1)->setNextAnimationTime(env.now() + 0.005);
    // Resuming keeps the 5 ms due time because it still lies ahead, but the timer's fire date is
    // held to at least 10 ms from now.
    view->update(1);
    EXPECT_NEAR(view->scheduledTimer()->fireDate() - env.now(), 0.01, 1e-9);
    EXPECT_EQ(pendingTimers(*view), 1);
    // After 10 ms the blob has been animated, and a new timer has taken the place of the spent
    // one.
    env.advance(0.01);
    EXPECT_FALSE(blobsOf(*view->baseLayer()).at(1)->animationKeys().empty());
    EXPECT_EQ(pendingTimers(*view), 1);
}

TEST_F(FluidGradientViewTest, PausingKeepsBlobsStillAndResumingWaitsAFreshInterval)
{
    auto view = makeView(3, 2, 1);
    env.advance(1.3);
    // Pausing mid-run leaves every nextAnimationTime untouched while 5 s pass.
    view->update(0);
    std::vector<double> times;
    for (const auto& blob : allBlobs(*view))
        times.push_back(blob->nextAnimationTime());

    env.advance(5.0);
    EXPECT_EQ(view->scheduledTimer(), nullptr);
    const auto blobs = allBlobs(*view);
    for (size_t i = 0; i < blobs.size(); ++i)
        EXPECT_EQ(blobs[i]->nextAnimationTime(), times[i]);
    // animate is called directly with speeds that cannot schedule, to show that this does not
    // disturb the fresh wait drawn on resume.
    for (const auto& blob : blobs) {
        blob->animate(0);
        blob->animate(NAN);
    }

    // Resuming draws a new 0.8 to 1.2 s wait from now for every blob, instead of firing all the
    // long-overdue moves at once.
    view->update(1);
    for (const auto& blob : blobs) {
        const double wait = blob->nextAnimationTime() - env.now();
        EXPECT_TRUE(wait >= 0.8 && wait <= 1.2) << wait;
    }
    EXPECT_EQ(pendingTimers(*view), 1);
}

TEST_F(FluidGradientViewTest, SpeedsThatCannotScheduleArePauses)
{
    // Zero, a negative value, NaN, a value so small that 1/speed overflows to infinity, and
    // infinity itself all count as a pause.
    for (double speed : { 0.0, -1.0, double(NAN), 1e-320, double(INFINITY) }) {
        auto view = makeView(2, 1, speed);
        EXPECT_EQ(view->scheduledTimer(), nullptr) << speed;
        env.advance(3.0);
        for (const auto& blob : allBlobs(*view))
            EXPECT_TRUE(blob->animationKeys().empty()) << speed;
    }
}

TEST_F(FluidGradientViewTest, NoColoursNoTimer)
{
    auto view = makeView(0, 0, 1);
    EXPECT_EQ(view->scheduledTimer(), nullptr);
    // Adding one highlight to an empty view and calling update(1) arms a timer, so an empty view
    // can still start later.
    view->create(palette(1), *view->highlightLayer());
    view->update(1);
    EXPECT_TRUE(view->scheduledTimer());
}

TEST_F(FluidGradientViewTest, TheBackgroundDropsTheTimerAndCyclesLeaveExactlyOne)
{
    auto view = makeView(3, 2, 1);
    auto& center = NSNotificationCenter::defaultCenter();
    EXPECT_EQ(pendingTimers(*view), 1);

    // Arriving in the foreground while a timer is pending replaces it.
    center.post(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(pendingTimers(*view), 1);

    for (int cycle = 0; cycle < 3; ++cycle) {
        // Entering the background invalidates and clears the timer at once.
        center.post(UIApplicationDidEnterBackgroundNotification);
        EXPECT_EQ(view->scheduledTimer(), nullptr);
        EXPECT_EQ(pendingTimers(*view), 0);
        env.advance(2.0);
        center.post(UIApplicationWillEnterForegroundNotification);
        view->update(1); // as the view type's own foreground handling does
        EXPECT_EQ(pendingTimers(*view), 1);
        env.advance(1.5);
        EXPECT_EQ(pendingTimers(*view), 1);
    }

    // Pausing first means the next foreground notification finds speed 0 and arms nothing.
    view->update(0);
    center.post(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(pendingTimers(*view), 0) << "paused views stay paused";
}

TEST_F(FluidGradientViewTest, ReleasingTheViewLeavesNoTimerAndNoObserver)
{
    auto view = makeView(3, 2, 1);
    std::weak_ptr<NSTimer> timer = view->scheduledTimer();
    std::weak_ptr<FluidGradientView> weakView = view;
    // The raw address is kept so the notification centre can be asked about registrations after
    // the object is gone.
    const void* identity = view.get();
    auto& center = NSNotificationCenter::defaultCenter();
    ASSERT_FALSE(timer.expired());
    ASSERT_TRUE(center.hasRegistrations(identity));

    // Dropping the last strong reference must invalidate the timer and unregister the observer.
    view.reset();

    EXPECT_TRUE(weakView.expired());
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    // Asked before any post, which would drop a released observer's entries anyway.
    EXPECT_FALSE(center.hasRegistrations(identity));
    // A later post and five more seconds must not bring the timer back.
    center.post(UIApplicationWillEnterForegroundNotification);
    env.advance(5.0);
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
}

// Gradients hosted as declarative views.
class FluidGradientTest : public FluidGradientViewTest {
protected:
    using Host = UIHostingController<FluidGradient>;

    // The hosting controller's view holds a wrapper whose first subview is the FluidGradientView;
    // at() throws std::out_of_range if that layout is missing.
    std::shared_ptr<UIView> wrapper(Host& host) { return host.view()->subviews().at(0); }
    std::shared_ptr<FluidGradientView> gradientView(Host& host)
    {
        return std::dynamic_pointer_cast<FluidGradientView>(wrapper(host)->subviews().at(0));
    }
};

TEST_F(FluidGradientTest, BlurGrowsWithTheSmallerSideUpTo120Points)
{
    struct Case {
        CGSize size;
        double radius;
    };
    // Radii worked out by hand: 100^0.75 = 10^1.5, 300^0.75 = 10^1.5 * 3^0.75.
    for (auto [size, radius] : {
             Case { { 100, 300 }, 31.6228 },
             Case { { 400, 300 }, 72.0843 },
             Case { { 590, 700 }, 119.7124 }, // just under the cap
             Case { { 900, 800 }, 120 }, // 800^0.75 would be 150.4
         }) {
        auto host = Host::create(FluidGradient(palette(2), palette(1), 1, 0.75));
        host->view()->setFrame(CGRectMake(0, 0, size.width, size.height));
        env.runUntilIdle();
        EXPECT_NEAR(wrapper(*host)->layer()->blurRadius(), radius, 1e-4) << size.width;
        EXPECT_TRUE(wrapper(*host)->accessibilityElementsHidden());
        EXPECT_TRUE(wrapper(*host)->clipsToBounds());
    }
}

TEST_F(FluidGradientTest, TheCoordinatorAppliesOnlyWhatChanged)
{
    auto host = Host::create(FluidGradient(palette(3), palette(2), 1, 0.75));
    host->view()->setFrame(CGRectMake(0, 0, 300, 300));
    env.advance(0.5);
    auto view = gradientView(*host);
    auto timer = view->scheduledTimer();
    ASSERT_TRUE(timer);

    host->setRootView(FluidGradient(palette(3), palette(2), 1, 0.75));
    EXPECT_EQ(view->scheduledTimer(), timer) << "equal lists touch nothing";

    const auto base = blobsOf(*view->baseLayer());
    // Changing only the highlight list rebuilds that container and re-arms the timer, while the
    // base blobs stay the same objects.
    host->setRootView(FluidGradient(palette(3), palette(1), 1, 0.75));
    EXPECT_NE(view->scheduledTimer(), timer) << "a changed list re-arms";
    EXPECT_EQ(blobsOf(*view->baseLayer()), base);
    EXPECT_EQ(view->highlightLayer()->sublayers().size(), 1u);

    // Speed 0 in the props reaches the same view and pauses it.
    host->setRootView(FluidGradient(palette(3), palette(1), 0, 0.75));
    EXPECT_EQ(view->speed(), 0);
    EXPECT_EQ(view->scheduledTimer(), nullptr);
    EXPECT_EQ(gradientView(*host), view) << "one view for the life of the place";
}

TEST_F(FluidGradientTest, ReleasingTheHostReleasesViewTimerAndCoordinator)
{
    auto host = Host::create(FluidGradient(palette(3), palette(2), 1, 0.75));
    host->view()->setFrame(CGRectMake(0, 0, 300, 300));
    env.advance(0.3);
    std::weak_ptr<FluidGradientView> view = gradientView(*host);
    std::weak_ptr<NSTimer> timer = view.lock()->scheduledTimer();
    // The coordinator is reached as the view's delegate; a weak pointer checks that it goes with
    // the host.
    std::weak_ptr<FluidGradientDelegate> coordinator = view.lock()->delegate();
    ASSERT_FALSE(timer.expired());

    // Dropping the host and running 3 s of clock must free the view, the coordinator and the
    // timer.
    host.reset();
    env.advance(3.0);

    EXPECT_TRUE(view.expired());
    EXPECT_TRUE(coordinator.expired());
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
}

TEST_F(FluidGradientTest, DrawsBlurredBlobsWithOverlaidHighlights)
{
    // Paused, so the blobs stay where they are put.
    auto host = Host::create(FluidGradient({ color(1, 0, 0) }, { color(1, 1, 1) }, 0, 0.75));
    host->view()->setFrame(CGRectMake(0, 0, 200, 200));
    env.runUntilIdle();
    auto view = gradientView(*host);
    for (const auto& blob : allBlobs(*view)) {
        // Every blob is centred at 0.5, 0.5 with an extent of 0.4, so the red blob covers the
        // centre pixel.
        blob->setStartPoint({ 0.5, 0.5 });
        blob->setEndPoint({ 0.9, 0.9 });
    }
    // The white highlight only covers the left half.
    blobsOf(*view->highlightLayer()).at(0)->setStartPoint({ 0.25, 0.5 });
    blobsOf(*view->highlightLayer()).at(0)->setEndPoint({ 0.5, 0.75 });
    // One frame at 60 Hz lets the layer changes commit before rendering.
    env.advance(1.0 / 60);

    // A non-opaque bitmap keeps alpha, so the blob's fade towards the corner can be measured.
    auto context = CGContext::createBitmap({ 200, 200 }, 1, CGContext::Opaque::No);
    LayerRenderer::render(*host->view()->layer(), context->cairo());
    auto image = context->makeImage();

    const RGBAColor centre = image->colorAt(100, 100);
    EXPECT_GT(centre.red, 0.9);
    EXPECT_LT(centre.green, 0.1);
    EXPECT_GT(centre.alpha, 0.5); // blurred by about 53 points
    // White overlaid on red stays red; drawn normally it would whiten.
    const RGBAColor highlighted = image->colorAt(50, 100);
    EXPECT_GT(highlighted.red, 0.9);
    EXPECT_LT(highlighted.green, 0.3);
    EXPECT_LT(image->colorAt(199, 0).alpha, centre.alpha) << "the blob fades out towards the corner";
}

} // namespace
