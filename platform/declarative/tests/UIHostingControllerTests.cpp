/*
 * Tests the declarative host on a Panel, Gauge and modified Dial tree. Panel observes a Model,
 * Gauge keeps a State level that the dial's coordinator sets from the dial view's width on each
 * layout, and the wrapper's blur follows that level. A shared Recorder logs representable calls,
 * body evaluations and weak references to the coordinator and the dial view. Tests check call
 * order, batching of announcements, State surviving new values, in-place root updates and release.
 * Running the environment until idle lets layout passes and deferred body evaluations happen.
 */
#include "platform/declarative/UIHostingController.h"

#include "platform/declarative/Color.h"
#include "platform/declarative/ObservedObject.h"
#include "platform/declarative/State.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DialCoordinator;

// Shared by every value the bodies make, so the log survives values being replaced; its weak
// references let tests watch for release without keeping anything alive.
struct Recorder {
    std::vector<std::string> calls;
    int bodies = 0;
    std::weak_ptr<DialCoordinator> coordinator;
    std::weak_ptr<UIView> view;
};

// Reports its width on every layout pass, as views that size their content do.
class DialView : public UIView {
public:
    static std::shared_ptr<DialView> create() { return adopt(new DialView()); }
    void layoutSubviews() override;

    // Weak because the coordinator already holds this view strongly.
    std::weak_ptr<DialCoordinator> delegate;
    int value = -1;

private:
    DialView()
        : UIView(CGRectZero)
    {
    }
};

class DialCoordinator {
public:
    explicit DialCoordinator(Binding<double> level)
        : level(std::move(level))
    {
    }

    Binding<double> level;
    // Made together with the coordinator, so makeUIView only hands it out and tests can reach it
    // through the recorder.
    const std::shared_ptr<DialView> view = DialView::create();
};

void DialView::layoutSubviews()
{
    UIView::layoutSubviews();
    // Reports through the binding: an unchanged width sets an equal value, which does nothing, so
    // repeated layouts at one size cause no new evaluation.
    if (auto coordinator = delegate.lock())
        coordinator->level.set(bounds().size.width);
}

struct Dial {
    using Context = UIViewRepresentableContext<Dial>;

    std::shared_ptr<DialCoordinator> makeCoordinator() const
    {
        recorder->calls.push_back("makeCoordinator");
        auto coordinator = std::make_shared<DialCoordinator>(level);
        coordinator->view->delegate = coordinator;
        recorder->coordinator = coordinator;
        recorder->view = coordinator->view;
        return coordinator;
    }
    std::shared_ptr<DialView> makeUIView(const Context& context) const
    {
        recorder->calls.push_back("makeUIView");
        return context.coordinator->view;
    }
    void updateUIView(DialView& view, const Context& context) const
    {
        recorder->calls.push_back("updateUIView " + std::to_string(value));
        // The view passed in must be the one makeUIView returned for this coordinator.
        EXPECT_EQ(&view, context.coordinator->view.get());
        view.value = value;
    }

    int value;
    Binding<double> level;
    std::shared_ptr<Recorder> recorder;
};

// Keeps the level its dial reports and blurs the dial by it.
struct Gauge {
    auto body() const
    {
        ++recorder->bodies;
        // The blur radius is the current level, so a new width reaches the blur only after one
        // more evaluation of this body.
        return ModifiedContent(Dial { value, level.binding(), recorder }).blur(level.get()).accessibilityHidden(true).clipped();
    }
    // Listing level lets the node carry the first Gauge's storage into later Gauge values and
    // subscribe to its changes.
    auto dynamicProperties() { return std::tie(level); }

    int value;
    std::shared_ptr<Recorder> recorder;
    State<double> level { 0 };
};

class Model : public ObservableObject {
public:
    static std::shared_ptr<Model> create() { return std::make_shared<Model>(); }

    Published<int> count { *this, 0 };
    Published<std::vector<Color>> colors { *this, {} };
};

struct Panel {
    // Each evaluation makes a new Gauge whose own State starts at 0; the node replaces it with the
    // kept storage.
    Gauge body() const { return Gauge { model->count, recorder }; }
    // Listing the model subscribes Panel's node to the model's announcements.
    auto dynamicProperties() { return std::tie(model); }

    ObservedObject<Model> model;
    std::shared_ptr<Recorder> recorder;
};

class UIHostingControllerTest : public ::testing::Test {
protected:
    // The host view's first subview is the modifiers' wrapper, whose first subview is the dial
    // view.
    std::shared_ptr<UIView> wrapper() { return host->view()->subviews().at(0); }
    std::shared_ptr<UIView> dialView() { return wrapper()->subviews().at(0); }
    // What happened since the last call.
    std::vector<std::string> takeCalls() { return std::exchange(recorder->calls, {}); }
    int takeBodies() { return std::exchange(recorder->bodies, 0); }

    TestEnvironment env;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Model> model = Model::create();
    // Nothing is evaluated until view() loads the host view.
    std::shared_ptr<UIHostingController<Panel>> host = UIHostingController<Panel>::create(Panel { ObservedObject(model), recorder });
};

TEST_F(UIHostingControllerTest, LoadingTheViewMakesCoordinatorThenViewThenUpdatesOffWindow)
{
    EXPECT_TRUE(recorder->calls.empty());

    auto view = host->view();

    // Loading makes the coordinator, then the view, then updates it once with count 0, all without
    // a window.
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "makeCoordinator", "makeUIView", "updateUIView 0" }));
    EXPECT_EQ(view->window(), nullptr);
    EXPECT_EQ(dialView(), recorder->view.lock());
    // Idle lets the layout passes run, in which each FillingView gives its subviews its bounds.
    env.runUntilIdle();
    EXPECT_EQ(wrapper()->frame(), view->bounds());
    EXPECT_EQ(dialView()->frame(), view->bounds());
}

TEST_F(UIHostingControllerTest, ContentKeepsFillingTheHostOnResize)
{
    host->view()->setFrame(CGRectMake(10, 20, 300, 200));
    env.runUntilIdle();

    EXPECT_EQ(wrapper()->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(dialView()->frame(), CGRectMake(0, 0, 300, 200));
}

TEST_F(UIHostingControllerTest, AnnouncementsInOneTurnReevaluateTheBodyOnceOnTheNextTurn)
{
    host->view();
    env.runUntilIdle();
    takeCalls();
    takeBodies();

    // All three announcements mark the same body stale, but only the first asks the main queue for
    // an update, and nothing runs until it turns.
    model->count = 5;
    model->colors = { Color(UIColor::whiteColor()) };
    model->count = 6;
    EXPECT_TRUE(takeCalls().empty());
    env.runUntilIdle();
    EXPECT_EQ(takeBodies(), 1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "updateUIView 6" }));
    EXPECT_EQ(std::static_pointer_cast<DialView>(dialView())->value, 6);

    // Published announces even an equal value, so the body is evaluated again and the dial is
    // updated with the same 6.
    model->count = 6;
    env.runUntilIdle();
    EXPECT_EQ(takeBodies(), 1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "updateUIView 6" }));
}

TEST_F(UIHostingControllerTest, OnlyADifferentStateValueReevaluatesTheBody)
{
    host->view();
    env.runUntilIdle();
    takeCalls();
    takeBodies();
    auto coordinator = recorder->coordinator.lock();
    const double width = host->view()->bounds().size.width;

    struct Case {
        double level;
        int bodies;
    };
    // The width is the level the dial already reported, so setting it does nothing; 12 differs and
    // gives one evaluation, 12 again gives none, and 0 gives one.
    for (auto [level, bodies] : { Case { width, 0 }, Case { 12, 1 }, Case { 12, 0 }, Case { 0, 1 } }) {
        coordinator->level.set(level);
        env.runUntilIdle();
        EXPECT_EQ(takeBodies(), bodies) << level;
        // Each evaluation gives exactly one updateUIView call.
        EXPECT_EQ(takeCalls().size(), size_t(bodies)) << level;
        EXPECT_EQ(coordinator->level.get(), level);
    }
}

TEST_F(UIHostingControllerTest, LayoutReportThroughTheBindingSettles)
{
    host->view()->setFrame(CGRectMake(0, 0, 300, 200));
    env.runUntilIdle();
    EXPECT_EQ(recorder->coordinator.lock()->level.get(), 300);
    EXPECT_EQ(takeBodies(), 2); // the first, and the one for the reported level
    // The second evaluation lays out at the same width, which reports 300 again, so nothing more
    // happens.
    env.runUntilIdle();
    EXPECT_EQ(takeBodies(), 0);

    // Laid out again at the same size, the dial reports the same level.
    dialView()->setNeedsLayout();
    env.runUntilIdle();
    EXPECT_EQ(takeBodies(), 0);

    // A new width of 250 differs from the kept 300, so exactly one more evaluation follows.
    host->view()->setFrame(CGRectMake(0, 0, 250, 200));
    env.runUntilIdle();
    EXPECT_EQ(takeBodies(), 1);
    EXPECT_EQ(recorder->coordinator.lock()->level.get(), 250);
    EXPECT_EQ(wrapper()->layer()->blurRadius(), 250);
}

TEST_F(UIHostingControllerTest, StateOutlivesTheValuesAParentBodyMakes)
{
    host->view()->setFrame(CGRectMake(0, 0, 300, 200));
    env.runUntilIdle();
    auto coordinator = recorder->coordinator.lock();

    model->count = 1; // a new Gauge, whose own State starts at 0
    env.runUntilIdle();

    // The new Gauge's 0 is replaced by the kept storage, and the coordinator is not made again.
    EXPECT_EQ(coordinator->level.get(), 300);
    EXPECT_EQ(recorder->coordinator.lock(), coordinator);
}

TEST_F(UIHostingControllerTest, ModifiersActOnTheWrapperOfTheContent)
{
    host->view();

    // Before any layout the level is 0, so there is no blur yet; every modifier lands on the
    // wrapper and none on the dial view.
    EXPECT_EQ(wrapper()->layer()->blurRadius(), 0);
    EXPECT_TRUE(wrapper()->accessibilityElementsHidden());
    EXPECT_TRUE(wrapper()->clipsToBounds());
    EXPECT_FALSE(dialView()->accessibilityElementsHidden());
    EXPECT_FALSE(dialView()->clipsToBounds());
    EXPECT_EQ(dialView()->layer()->blurRadius(), 0);


    env.runUntilIdle(); // the dial reports its width, which the gauge blurs by
    EXPECT_EQ(wrapper()->layer()->blurRadius(), host->view()->bounds().size.width);
}

TEST_F(UIHostingControllerTest, SettingTheRootViewUpdatesInPlaceAndKeepsState)
{
    // Gauge as the root, so the host updates it directly rather than through Panel.
    auto gaugeHost = UIHostingController<Gauge>::create(Gauge { 1, recorder });
    gaugeHost->view()->setFrame(CGRectMake(0, 0, 300, 200));
    env.runUntilIdle();
    takeCalls();

    // With the view already loaded, setRootView updates the tree at once without making a new
    // coordinator.
    gaugeHost->setRootView(Gauge { 2, recorder });

    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "updateUIView 2" }));
    EXPECT_EQ(recorder->coordinator.lock()->level.get(), 300);
    EXPECT_EQ(gaugeHost->rootView().value, 2);
}

TEST_F(UIHostingControllerTest, ReleasingTheHostReleasesCoordinatorAndViewAndHearsNoMore)
{
    host->view();
    // The update is queued for the next turn, after the host is gone.
    model->count = 1; // an update pending for the next turn
    host.reset();

    // The tree owned the coordinator and its view, so both go with the host.
    EXPECT_TRUE(recorder->coordinator.expired());
    EXPECT_TRUE(recorder->view.expired());
    takeCalls();
    takeBodies();

    env.runUntilIdle();
    // The model lives on, but the subscription went away with the tree, so nothing hears this.
    model->count = 2;
    env.runUntilIdle();

    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(takeBodies(), 0);
}

// Equality compares every component, alpha included.
TEST(ColorTest, EqualWhenTheComponentsAreAndConvertsBack)
{
    const auto red = UIColor::colorWithRed(1, 0, 0, 0.5);

    EXPECT_EQ(Color(red), Color(UIColor::colorWithRed(1, 0, 0, 0.5)));
    EXPECT_NE(Color(red), Color(UIColor::colorWithRed(1, 0, 0, 1)));
    EXPECT_EQ(Color(red).uiColor().CGColor(), (RGBAColor { 1, 0, 0, 0.5 }));
}

} // namespace
