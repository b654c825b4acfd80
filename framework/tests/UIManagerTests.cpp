/*
 * Tests the UI manager's JavaScript view API (host.views.create, update, insertChild, removeChild,
 * setFrame and drop) and its native lookups through the bridge. ProbeView records each setter
 * call, child hook, didSetProps batch and invalidation, and ProbeViewManager exports its props
 * through typed setters, so the tests see the exact conversion each JavaScript value got.
 * PlainViewManager makes bare UIViews to check that views with no framework base work too.
 * UIManagerTest mounts a root view and publishes its tag as globalThis.root, and viewMadeBy maps
 * the tag a script returns back to the native view.
 */
#include "framework/ComponentView.h"
#include "framework/ModuleRegistry.h"
#include "framework/RootView.h"
#include "framework/ScrollComponentView.h"
#include "framework/UIManager.h"
#include "framework/ViewManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Records every setter and hook the UI manager calls on it.
class ProbeView : public ComponentView {
public:
    // The constructor is private, so views are only made through create.
    static std::shared_ptr<ProbeView> create() { return adopt(new ProbeView); }
    std::string className() const override { return "ProbeView"; }

    void setColors(Value::Array colors) { record("colors", colors); }
    void setTitle(std::optional<std::string> title) { record("title", title ? Value(*title) : Value("<none>")); }
    void setLabel(std::string label) { record("label", label); }
    void setWeight(std::optional<double> weight) { record("weight", weight ? Value(*weight) : Value("<none>")); }
    void setScale(double scale) { record("scale", scale); }
    void setEnabled(bool enabled) { record("enabled", enabled); }
    void setStops(std::optional<Value::Array> stops) { record("stops", stops ? Value(*stops) : Value("<none>")); }
    void setActive(std::optional<bool> active) { record("active", active ? Value(*active) : Value("<none>")); }
    // Logs only whether a handler came, and keeps the event so tests can fire it from native code.
    void setOnPing(DirectEvent event)
    {
        record("onPing", static_cast<bool>(event));
        onPing = std::move(event);
    }

    // Each hook logs its call and then passes on to ComponentView, so the real child handling
    // still runs and the order of hooks can be checked.
    void insertComponentChild(const std::shared_ptr<UIView>& child, size_t index) override
    {
        hooks.push_back("insert " + child->nativeID() + " at " + std::to_string(index));
        ComponentView::insertComponentChild(child, index);
    }
    void removeComponentChild(const std::shared_ptr<UIView>& child) override
    {
        hooks.push_back("remove " + child->nativeID());
        ComponentView::removeComponentChild(child);
    }
    void didUpdateComponentChildren() override
    {
        hooks.push_back("update");
        ComponentView::didUpdateComponentChildren();
    }
    // Logs one array of prop names for each create or update batch.
    void didSetProps(const std::vector<std::string>& changedProps) override
    {
        Value::Array names;
        for (const auto& name : changedProps)
            names.push_back(name);
        batches.push_back(names);
    }
    // Counts calls so tests can check that each view is invalidated exactly once.
    void invalidate() override { ++invalidations; }

    // Each entry is a [name, value] pair in call order.
    Value::Array setters;
    Value::Array batches;
    std::vector<std::string> hooks;
    DirectEvent onPing;
    int invalidations = 0;

private:
    ProbeView()
        : ComponentView(CGRectZero)
    {
    }

    void record(const char* name, Value value) { setters.push_back(Value::Array { name, std::move(value) }); }
};

class ProbeViewManager : public ViewManager {
public:
    // The setter's parameter type sets the JavaScript types a prop accepts: std::string takes a
    // string or a number (NSString), an optional double takes a number (NSNumber), bool takes a
    // boolean or a number (BOOL), Value::Array takes an array (NSArray) and DirectEvent takes a
    // function.
    ProbeViewManager()
    {
        exportViewProp("colors", &ProbeView::setColors);
        exportViewProp("title", &ProbeView::setTitle);
        exportViewProp("label", &ProbeView::setLabel);
        exportViewProp("weight", &ProbeView::setWeight);
        exportViewProp("scale", &ProbeView::setScale);
        exportViewProp("enabled", &ProbeView::setEnabled);
        exportViewProp("stops", &ProbeView::setStops);
        exportViewProp("active", &ProbeView::setActive);
        exportViewProp("onPing", &ProbeView::setOnPing);
    }

    std::shared_ptr<UIView> view() override
    {
        // Counts views made, so tests can check that a failed create never makes one.
        ++viewsMade;
        return ProbeView::create();
    }

    int viewsMade = 0;
};

// A view type whose views know nothing of the framework.
class PlainViewManager : public ViewManager {
public:
    std::shared_ptr<UIView> view() override { return UIView::create(); }
};

} // namespace

// Scripts create the exported views under the names ProbeView and PlainView.
VORN_EXPORT_VIEW_MANAGER(ProbeViewManager);
VORN_EXPORT_VIEW_MANAGER(PlainViewManager);

namespace {

// The message as a pattern in which "#" stands for a tag.
std::string withTags(const std::string& message)
{
    // Escapes regex metacharacters so the rest matches literally, e.g. "view # has" becomes "view
    // [0-9]+ has" and "(NSString)" becomes "\(NSString\)".
    std::string pattern;
    for (char c : message) {
        if (c == '#')
            pattern += "[0-9]+";
        else if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    return pattern;
}

class UIManagerTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        uiManager = bridge->uiManager();
        root = RootView::create(bridge, "App", Value::Dictionary {});
        // Keeps the root's tag for lookups, and publishes it to scripts on the next line.
        rootTag = *uiManager->reactTagForView(*root);
        run("globalThis.root = " + std::to_string(rootTag));
    }

    // Runs the script, which must end in an expression giving a tag, and returns that view.
    template <class View = UIView>
    std::shared_ptr<View> viewMadeBy(const std::string& script)
    {
        const auto tag = run(script);
        // The check is non-fatal, so a script that gives no tag still reaches the lookup below.
        EXPECT_TRUE(tag.isNumber()) << script;
        return std::dynamic_pointer_cast<View>(uiManager->viewForReactTag(static_cast<int>(tag.asNumber())));
    }

    std::shared_ptr<UIManager> uiManager;
    std::shared_ptr<RootView> root;
    int rootTag = 0;
};

TEST_F(UIManagerTest, TheAppGetsTheTagOfItsRootViewToPlaceViewsUnder)
{
    // The App runner logs whether the tag it gets equals root. Rootless has no root view, so its
    // runner is expected to get the props alone, making args.length 1.
    run(R"(
        host.registerApp("App", (props, rootTag) => {
            log(rootTag === root);
            host.views.insertChild(rootTag, host.views.create("View", { nativeID: "first" }), 0);
        });
        host.registerApp("Rootless", (...args) => log(args.length));
    )");
    bridge->runApplication("App", Value::Dictionary {});
    bridge->runApplication("Rootless", Value::Dictionary {});
    // Running an application is queued, so the queue must drain before the log and the subviews
    // are checked.
    env.runUntilIdle();
    EXPECT_EQ(logged(), Value(Value::Array { true, 1 }));
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0]->nativeID(), "first");
}

TEST_F(UIManagerTest, PropsReachTheSettersConvertedAndEachBatchEndsInDidSetProps)
{
    auto view = viewMadeBy<ProbeView>(R"(
        globalThis.probe = host.views.create("ProbeView", {
            title: "Hi", weight: 2.5, enabled: true, colors: [4278190335, "red"], label: "L", scale: 3, nativeID: "probe", onPing: () => {} });
    )");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->nativeID(), "probe");
    run(R"(host.views.update(probe, { scale: null, title: null, weight: undefined, enabled: null, colors: null, label: null, onPing: null }))");
    // Zero and the empty string are real values, not resets. 2.5 becomes the string "2.5" and 0
    // becomes false.
    run(R"(host.views.update(probe, { weight: 0, title: "", label: 2.5, enabled: 0 }))");
    // NaN is taken as false and -1 as the string "-1".
    run(R"(host.views.update(probe, { enabled: NaN, title: -1 }))");
    EXPECT_EQ(Value(view->setters).toJSON(), "["
                                             R"(["title","Hi"],["weight",2.5],["enabled",true],["colors",[4278190335,"red"]],["label","L"],["scale",3],["onPing",true],)"
                                             R"(["scale",0],["title","<none>"],["weight","<none>"],["enabled",false],["colors",[]],["label",""],["onPing",false],)"
                                             R"(["weight",0],["title",""],["label","2.5"],["enabled",false],)"
                                             R"(["enabled",false],["title","-1"])"
                                             "]");
    // Batches list the keys in the order of the props object, nativeID included although it has no
    // probe setter, and an undefined value still counts as a changed prop.
    EXPECT_EQ(Value(view->batches).toJSON(), "["
                                             R"(["title","weight","enabled","colors","label","scale","nativeID","onPing"],)"
                                             R"(["scale","title","weight","enabled","colors","label","onPing"],)"
                                             R"(["weight","title","label","enabled"],)"
                                             R"(["enabled","title"])"
                                             "]");
    // A view type with no framework base still takes nativeID.
    auto plain = viewMadeBy(R"(host.views.create("PlainView", { nativeID: "plain" }))");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->nativeID(), "plain");
}

TEST_F(UIManagerTest, OptionalArrayAndBooleanPropsTellAResetFromEmptyAndFalse)
{
    auto view = viewMadeBy<ProbeView>(R"(globalThis.probe = host.views.create("ProbeView", { stops: ["red"], active: false }))");
    ASSERT_TRUE(view);
    run(R"(host.views.update(probe, { stops: null, active: null }))");
    run(R"(host.views.update(probe, { stops: [], active: 1 }))");
    run(R"(host.views.update(probe, { stops: undefined, active: undefined }))");
    EXPECT_EQ(Value(view->setters).toJSON(), "["
                                             R"(["stops",["red"]],["active",false],)"
                                             R"(["stops","<none>"],["active","<none>"],)"
                                             R"(["stops",[]],["active",true],)"
                                             R"(["stops","<none>"],["active","<none>"])"
                                             "]");
}

TEST_F(UIManagerTest, BadViewCallsThrowATypeErrorAndChangeNothing)
{
    auto view = viewMadeBy<ProbeView>(R"(
        globalThis.probe = host.views.create("ProbeView", { label: "kept" });
        globalThis.other = host.views.create("ProbeView");
        globalThis.inner = host.views.create("ProbeView");
        globalThis.top = host.views.create("PlainView");
        globalThis.below = host.views.create("PlainView");
        globalThis.victim = host.views.create("PlainView");
        host.views.insertChild(root, probe, 0);
        host.views.insertChild(probe, inner, 0);
        host.views.insertChild(top, below, 0);
        probe;
    )");
    ASSERT_TRUE(view);
    struct Case {
        const char* call;
        const char* error;
    };
    // "#" in an expected message matches any tag (see withTags). The index range 0 to 1 follows
    // from probe having one child, inner. 1.7e308 + 1.7e308 overflows to infinity, and so does
    // 1e308 + 1e308 for y + height. The victim case drops its view inside a getter, so the update
    // finds no view by the time it applies. Root's tag names no view for update, drop or as a
    // child.
    const Case cases[] = {
        { R"(host.views.create("Nothing"))", R"(TypeError: host.views.create: there is no view component named "Nothing")" },
        { R"(host.views.create(7))", "TypeError: the component name of host.views.create must be a string, not number" },
        { R"(host.views.create("ProbeView", [1]))", "TypeError: the props of host.views.create must be an object, not array" },
        { R"(host.views.create("ProbeView", { colour: 1 }))", R"(TypeError: ProbeView has no prop "colour")" },
        { R"(host.views.create("ProbeView", { label: "ok", colors: "red" }))", R"(TypeError: the prop "colors" of ProbeView (NSArray) must be an array, not string)" },
        { R"(host.views.update(probe, { label: true }))", R"(TypeError: the prop "label" of ProbeView (NSString) must be a string or a number, not boolean)" },
        { R"(host.views.update(probe, { weight: "2" }))", R"(TypeError: the prop "weight" of ProbeView (NSNumber) must be a number, not string)" },
        { R"(host.views.update(probe, { enabled: "yes" }))", R"(TypeError: the prop "enabled" of ProbeView (BOOL) must be a boolean or a number, not string)" },
        { R"(host.views.update(probe, { onPing: "x" }))", R"(TypeError: the prop "onPing" of ProbeView (DirectEvent) must be a function, not string)" },
        { R"(host.views.update(probe, { get label() { throw new Error("getter"); } }))", "Error: getter" },
        { R"(host.views.update(victim, { get nativeID() { host.views.drop(victim); return "x"; } }))", "TypeError: the tag of host.views.update names no view: nothing has the tag #" },
        { R"(host.views.update(12345, {}))", "TypeError: the tag of host.views.update names no view: nothing has the tag 12345" },
        { R"(host.views.update(root, {}))", "TypeError: the tag of host.views.update names no view: nothing has the tag #" },
        { R"(host.views.update(1.5, {}))", "TypeError: the tag of host.views.update must be a view's tag, not 1.5" },
        { R"(host.views.insertChild(root, probe, 0))", "TypeError: host.views.insertChild: view # already has a parent; remove it from there first" },
        { R"(host.views.insertChild(other, other, 0))", "TypeError: host.views.insertChild: view # cannot be placed inside itself or its descendants" },
        { R"(host.views.insertChild(below, top, 0))", "TypeError: host.views.insertChild: view # cannot be placed inside itself or its descendants" },
        { R"(host.views.insertChild(other, root, 0))", "TypeError: the child of host.views.insertChild names no view: nothing has the tag #" },
        { R"(host.views.insertChild(probe, other, 2))", "TypeError: the index of host.views.insertChild must be a whole number from 0 to 1, not 2" },
        { R"(host.views.insertChild(probe, other, -1))", "TypeError: the index of host.views.insertChild must be a whole number from 0 to 1, not -1" },
        { R"(host.views.removeChild(root, inner))", "TypeError: host.views.removeChild: view # is not a child of view #" },
        { R"(host.views.setFrame(probe, 0, 0, -1, 10))", "TypeError: the width of host.views.setFrame must be a finite number of at least 0, not -1" },
        { R"(host.views.setFrame(probe, NaN, 0, 1, 10))", "TypeError: the x of host.views.setFrame must be a finite number, not NaN" },
        { R"(host.views.setFrame(probe, 0, 0, 1))", "TypeError: the height of host.views.setFrame must be a number, not undefined" },
        { R"(host.views.setFrame(probe, 1.7e308, 1.7e308, 1.7e308, 1.7e308))", "TypeError: host.views.setFrame: the frame's edges, x + width and y + height, must be finite numbers" },
        { R"(host.views.setFrame(probe, 0, 1e308, 0, 1e308))", "TypeError: host.views.setFrame: the frame's edges, x + width and y + height, must be finite numbers" },
        { R"(host.views.setFrame(probe, 1n, 0, 1, 1))", "TypeError: the x of host.views.setFrame must be a number, not bigint" },
        { R"(host.views.update(probe, { label: 5n }))", R"(TypeError: the prop "label" of ProbeView (NSString) must be a string or a number, not bigint)" },
        { R"(host.views.drop(root))", "TypeError: the tag of host.views.drop names no view: nothing has the tag #" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.call);
        EXPECT_THAT(run(std::string("attempt(() => ") + testCase.call + ")").asString(), testing::MatchesRegex(withTags(testCase.error)));
    }
    const auto manager = module<ProbeViewManager>("ProbeViewManager");
    // Only probe, other and inner were made, so each failing create, including one with a valid
    // label before the bad colors, failed before any view was made.
    EXPECT_EQ(manager->viewsMade, 3) << "no view is made for a failed create";
    EXPECT_EQ(uiManager->viewForReactTag(static_cast<int>(run("victim").asNumber())), nullptr);
    // Only the creation label reached the setters, so failing updates, including one that passed a
    // valid key before the bad one, applied nothing.
    EXPECT_EQ(Value(view->setters).toJSON(), R"([["label","kept"]])");
    EXPECT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->frame(), CGRectZero);
}

TEST_F(UIManagerTest, PropsWhoseKeysCannotBeReadThrowTheTrapsErrorAndChangeNothing)
{
    auto view = viewMadeBy<ProbeView>(R"(
        globalThis.hostile = {
            ownKeys: new Proxy({ label: "x" }, { ownKeys() { throw new Error("ownKeys trap") } }),
            descriptor: new Proxy({ label: "x" }, { getOwnPropertyDescriptor() { throw new Error("descriptor trap") } }),
            revoked: (() => { const { proxy, revoke } = Proxy.revocable({ label: "x" }, {}); revoke(); return proxy; })(),
        };
        globalThis.probe = host.views.create("ProbeView", { label: "kept" });
    )");
    ASSERT_TRUE(view);
    struct Case {
        const char* props;
        const char* error;
    };
    const Case cases[] = {
        { "hostile.ownKeys", "Error: ownKeys trap" },
        { "hostile.descriptor", "Error: descriptor trap" },
        { "hostile.revoked", "TypeError: .*revoked.*" },
        { "{ colors: [hostile.ownKeys] }", "Error: ownKeys trap" },
        { "{ colors: [{ nested: hostile.revoked }] }", "TypeError: .*revoked.*" },
    };
    for (const auto& testCase : cases) {
        // Each hostile props object is tried both as a new view's props and as an update to probe.
        for (const auto& call : { std::string(R"(host.views.create("ProbeView", )") + testCase.props + ")", "host.views.update(probe, " + std::string(testCase.props) + ")" }) {
            SCOPED_TRACE(call);
            // The number read right after the failed call must not meet the trap's exception again.
            const auto results = run("[attempt(() => " + call + "), attempt(() => host.views.setFrame(probe, 1, 2, 3, 4))]");
            ASSERT_EQ(results.asArray().size(), 2u);
            EXPECT_THAT(results.asArray()[0].asString(), testing::MatchesRegex(testCase.error));
            EXPECT_EQ(results.asArray()[1], Value("no error"));
        }
    }
    // Only probe was made, so no create with hostile props made a view.
    EXPECT_EQ(module<ProbeViewManager>("ProbeViewManager")->viewsMade, 1);
    EXPECT_EQ(Value(view->setters).toJSON(), R"([["label","kept"]])");
    // Every follow-up setFrame succeeded, since the last one set this frame.
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 3, 4));
}

TEST_F(UIManagerTest, EventsReachTheJavaScriptHandlerOfTheirView)
{
    auto first = viewMadeBy<ProbeView>(R"(globalThis.first = host.views.create("ProbeView", { onPing: (payload) => log("first", payload) }))");
    auto second = viewMadeBy<ProbeView>(R"(globalThis.second = host.views.create("ProbeView", { onPing: (payload) => log("second", payload) }))");
    ASSERT_TRUE(first && second);
    // Events reach JavaScript only after the queue drains, hence runUntilIdle before the log is
    // read.
    first->onPing({ { "count", 1 } });
    second->onPing({});
    env.runUntilIdle();
    EXPECT_EQ(logged().toJSON(), R"([["first",{"count":1}],["second",{}]])");

    clearLog();
    const auto earlier = first->onPing;
    run(R"(host.views.update(first, { onPing: (payload) => log("replaced", payload.count) }))");
    // A copy of the event taken before the handler was replaced still reaches the view's current
    // handler, which logs "replaced".
    earlier({ { "count", 2 } });
    run(R"(host.views.update(second, { onPing: null }))");
    EXPECT_FALSE(second->onPing);
    // Calling the emptied event is expected to log nothing.
    second->onPing({ { "count", 3 } });
    env.runUntilIdle();
    EXPECT_EQ(logged().toJSON(), R"([["replaced",2]])") << "the view's current handler gets its events; a removed one gets none";

    clearLog();
    const auto dropped = first->onPing;
    run("host.views.drop(first)");
    // A copy of the event that outlives its dropped view delivers nothing.
    dropped({ { "count", 4 } });
    env.runUntilIdle();
    EXPECT_EQ(logged().toJSON(), "[]");
}

TEST_F(UIManagerTest, ChildrenFollowTheComponentTreeThroughTheChildHooks)
{
    auto parent = viewMadeBy<ProbeView>(R"(
        globalThis.parent = host.views.create("ProbeView", { nativeID: "parent" });
        globalThis.a = host.views.create("ProbeView", { nativeID: "a" });
        globalThis.b = host.views.create("PlainView", { nativeID: "b" });
        host.views.insertChild(root, parent, 0);
        host.views.insertChild(parent, a, 0);
        host.views.insertChild(parent, b, 0);
        parent;
    )");
    ASSERT_TRUE(parent);
    // viewForNativeID finds both views under the root, whether or not they have a framework base.
    auto a = uiManager->viewForNativeID("a", rootTag);
    auto b = uiManager->viewForNativeID("b", rootTag);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(root->subviews(), std::vector<std::shared_ptr<UIView>> { parent });
    // Inserting b at index 0 puts it before a in both the subviews and the component children.
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>> { b, a }));
    EXPECT_EQ(parent->componentChildren(), (std::vector<std::shared_ptr<UIView>> { b, a }));

    run("host.views.removeChild(parent, b); host.views.insertChild(parent, b, 1);");
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>> { a, b }));
    run("host.views.removeChild(parent, a)");
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(parent->componentChildren(), std::vector<std::shared_ptr<UIView>> { b });
    // Every insert or remove is followed by its own "update" hook, and moving b is a remove
    // followed by an insert at the new index.
    EXPECT_EQ(parent->hooks, (std::vector<std::string> { "insert a at 0", "update", "insert b at 0", "update", "remove b", "update", "insert b at 1", "update", "remove a", "update" }));

    run("host.views.removeChild(root, parent)");
    EXPECT_TRUE(root->subviews().empty());
}

TEST_F(UIManagerTest, ManyChildrenKeepTheJavaScriptOrderThroughInsertsAndRemovesAnywhere)
{
    using Views = std::vector<std::shared_ptr<UIView>>;
    struct Case {
        const char* component;
        // Where the component's children go.
        std::function<std::shared_ptr<UIView>(const std::shared_ptr<UIView>& parent)> container;
        // A refresh control among the children, which is never content.
        bool withRefreshControl;
    };
    // View and PlainView hold their children directly, while ScrollView puts them into its inner
    // scroll view.
    const auto itself = [](const std::shared_ptr<UIView>& parent) { return parent; };
    const auto innerScrollView = [](const std::shared_ptr<UIView>& parent) -> std::shared_ptr<UIView> {
        return std::dynamic_pointer_cast<ScrollComponentView>(parent)->scrollView();
    };
    const Case cases[] = {
        { "View", itself, false },
        { "PlainView", itself, false },
        { "ScrollView", innerScrollView, false },
        { "ScrollView", innerScrollView, true },
    };
    for (const auto& [component, container, withRefreshControl] : cases) {
        SCOPED_TRACE(std::string(component) + (withRefreshControl ? " with a refresh control" : ""));
        // Inserts at scattered indices, removes from anywhere, moves children
        // around, and answers the children in the order JavaScript keeps.
        const Value result = run(std::string(R"(
            (function () {
                const parent = host.views.create(")") + component + R"(");
                host.views.insertChild(root, parent, 0);
                const children = [];
                const insert = (child, index) => { host.views.insertChild(parent, child, index); children.splice(index, 0, child); };
                const remove = (index) => { const child = children[index]; host.views.removeChild(parent, child); children.splice(index, 1); return child; };
                for (let i = 0; i < 300; i++) {
                    insert(host.views.create("View"), (i * 7919) % (children.length + 1));
                    if (i === 5 && )" + (withRefreshControl ? "true" : "false") + R"()
                        insert(host.views.create("RefreshControl"), 3);
                }
                for (let i = 0; i < 100; i++)
                    host.views.drop(remove((i * 104729) % children.length));
                for (let i = 0; i < 100; i++)
                    insert(remove((i * 31) % children.length), (i * 17) % children.length);
                insert(host.views.create("View"), 0);
                insert(host.views.create("View"), children.length);
                globalThis.parent = parent;
                return children;
            })())");
        const auto& tags = result.asArray();
        auto parent = viewMadeBy("parent");
        ASSERT_TRUE(parent);
        // 300 inserts, plus the optional refresh control, minus 100 drops, plus the two final
        // inserts give 203 or 202. Moves keep the count.
        ASSERT_EQ(tags.size(), withRefreshControl ? 203u : 202u);
        Views children;
        Views content;
        for (const auto& tag : tags) {
            children.push_back(uiManager->viewForReactTag(static_cast<int>(tag.asNumber())));
            if (!std::dynamic_pointer_cast<UIRefreshControl>(children.back()))
                content.push_back(children.back());
        }
        const auto box = container(parent);
        EXPECT_EQ(box->subviews(), content);
        std::vector<std::shared_ptr<CALayer>> contentLayers;
        for (const auto& view : content)
            contentLayers.push_back(view->layer());
        auto layers = box->layer()->sublayers();
        // Any other sublayers the container holds are ignored, so only the order of the content
        // layers is compared.
        std::erase_if(layers, [&](const auto& layer) { return std::ranges::find(contentLayers, layer) == contentLayers.end(); });
        EXPECT_EQ(layers, contentLayers);
        // Only parents with component hooks keep componentChildren, and that list includes any
        // refresh control.
        if (auto* hooks = dynamic_cast<ComponentHooks*>(parent.get())) {
            EXPECT_EQ(hooks->componentChildren(), children);
        }
        run("host.views.drop(parent)");
    }
}

TEST_F(UIManagerTest, FramesFromJavaScriptSetCenterAndBoundsSize)
{
    auto view = viewMadeBy(R"(globalThis.probe = host.views.create("ProbeView"); host.views.insertChild(root, probe, 0); probe)");
    auto plain = viewMadeBy(R"(globalThis.plain = host.views.create("PlainView"); host.views.insertChild(root, plain, 1); plain)");
    ASSERT_TRUE(view && plain);
    run("host.views.setFrame(probe, 10, 20, 100, 50); host.views.setFrame(plain, 1, 2, 3, 4)");
    EXPECT_EQ(view->frame(), CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(plain->frame(), CGRectMake(1, 2, 3, 4));

    view->setTransform(CGAffineTransformMakeScale(2, 2));
    run("host.views.setFrame(probe, 0, 0, 40, 30)");
    // Under a 2x scale the frame is set as center and bounds: center is (0 + 40/2, 0 + 30/2) =
    // (20, 15) and the bounds size is 40 by 30.
    EXPECT_EQ(view->center(), CGPointMake(20, 15));
    EXPECT_EQ(view->bounds().size, CGSizeMake(40, 30));
    EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(2, 2)) << "a frame from JavaScript leaves the transform alone";

    // setSize changes only the size, so the origin (1, 2) set by JavaScript stays.
    uiManager->setSize(CGSizeMake(7, 8), plain);
    EXPECT_EQ(plain->frame(), CGRectMake(1, 2, 7, 8));
}

TEST_F(UIManagerTest, ADroppedViewIsReleasedWithItsComponentDescendants)
{
    std::weak_ptr<UIView> parent = viewMadeBy(R"(
        globalThis.parent = host.views.create("ProbeView");
        globalThis.child = host.views.create("PlainView");
        host.views.insertChild(root, parent, 0);
        host.views.insertChild(parent, child, 0);
        parent;
    )");
    std::weak_ptr<UIView> child = viewMadeBy("child");
    std::weak_ptr<UIView> loose = viewMadeBy(R"(globalThis.loose = host.views.create("PlainView"))");
    ASSERT_FALSE(parent.expired() || child.expired() || loose.expired());

    // The weak pointers expire only if nothing else holds the views once they are dropped. The
    // child goes with its dropped parent.
    run("host.views.drop(parent); host.views.drop(loose)");
    EXPECT_TRUE(parent.expired());
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(loose.expired());
    EXPECT_TRUE(root->subviews().empty());
    // Only the first 50 characters are compared, since the message ends with the child's varying
    // tag.
    EXPECT_EQ(run("attempt(() => host.views.update(child, {}))").asString().substr(0, 50), "TypeError: the tag of host.views.update names no v");
}

TEST_F(UIManagerTest, DroppedViewsAreInvalidatedOnceBeforeTheyGo)
{
    auto parent = viewMadeBy<ProbeView>(R"(
        globalThis.parent = host.views.create("ProbeView");
        globalThis.child = host.views.create("ProbeView");
        host.views.insertChild(root, parent, 0);
        host.views.insertChild(parent, child, 0);
        parent;
    )");
    auto child = viewMadeBy<ProbeView>("child");
    auto kept = viewMadeBy<ProbeView>(R"(globalThis.kept = host.views.create("ProbeView"))");
    ASSERT_TRUE(parent && child && kept);

    run("host.views.drop(parent)");
    EXPECT_EQ(parent->invalidations, 1);
    EXPECT_EQ(child->invalidations, 1) << "a component descendant goes with it";
    EXPECT_EQ(kept->invalidations, 0);
    // Bridge teardown invalidates only the views still alive, not the parent and child that were
    // already dropped.
    bridge->invalidate();
    EXPECT_EQ(parent->invalidations, 1) << "not again at teardown";
    EXPECT_EQ(kept->invalidations, 1);
}

TEST_F(UIManagerTest, LookupsFollowTheComponentTree)
{
    auto nested = viewMadeBy(R"(
        globalThis.outer = host.views.create("ProbeView", { nativeID: "outer" });
        globalThis.nested = host.views.create("PlainView", { nativeID: "nested" });
        globalThis.loose = host.views.create("PlainView", { nativeID: "loose" });
        host.views.insertChild(root, outer, 0);
        host.views.insertChild(outer, nested, 0);
        nested;
    )");
    ASSERT_TRUE(nested);
    const int nestedTag = static_cast<int>(run("nested").asNumber());
    const int looseTag = static_cast<int>(run("loose").asNumber());

    std::vector<std::shared_ptr<UIView>> roots;
    for (int tag : { nestedTag, rootTag, looseTag, 424242 })
        uiManager->rootViewForReactTag(tag, [&](std::shared_ptr<UIView> found) { roots.push_back(found); });
    EXPECT_TRUE(roots.empty()) << "the completion comes later, on the main queue";
    env.runUntilIdle();
    // The nested view and the root both resolve to the root. The loose view, which is under no
    // root, and the unknown tag give null.
    EXPECT_EQ(roots, (std::vector<std::shared_ptr<UIView>> { root, root, nullptr, nullptr }));

    EXPECT_EQ(uiManager->viewForNativeID("nested", rootTag), nested);
    EXPECT_EQ(uiManager->viewForNativeID("loose", rootTag), nullptr) << "only views under the root count";
    // The search from nested's own tag finds nothing, even though nested carries that ID.
    EXPECT_EQ(uiManager->viewForNativeID("nested", nestedTag), nullptr);
    EXPECT_TRUE(uiManager->isRootView(*root));
    EXPECT_FALSE(uiManager->isRootView(*nested));
    EXPECT_EQ(uiManager->reactTagForView(*nested), nestedTag);
    EXPECT_EQ(uiManager->reactTagForView(*UIView::create()), std::nullopt);
    EXPECT_EQ(uiManager->viewForReactTag(rootTag), root);
    EXPECT_TRUE(uiManager->isRootTag(rootTag));
    EXPECT_FALSE(uiManager->isRootTag(nestedTag));
    EXPECT_EQ(uiManager->rootTagForAppKey("App"), rootTag);
    EXPECT_EQ(uiManager->rootTagForAppKey("Other"), std::nullopt);
}

TEST_F(UIManagerTest, ViewControllersAreFoundThroughTheResponderChainAndPresentation)
{
    auto nested = viewMadeBy(R"(
        globalThis.outer = host.views.create("ProbeView");
        globalThis.nested = host.views.create("PlainView");
        host.views.insertChild(root, outer, 0);
        host.views.insertChild(outer, nested, 0);
        nested;
    )");
    // Before the root is in a window with a controller, no controller owns the view and none is
    // presented.
    EXPECT_EQ(UIManager::owningViewController(nested), nullptr);
    EXPECT_EQ(UIManager::topmostPresentedViewController(), nullptr);

    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto controller = UIViewController::create();
    controller->setView(root);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    // Once the controller's view is the root, the nested view's owner is found by walking up from
    // the view.
    EXPECT_EQ(UIManager::owningViewController(nested), controller);
    EXPECT_EQ(UIManager::topmostPresentedViewController(), controller);

    auto first = UIViewController::create();
    auto second = UIViewController::create();
    controller->presentViewController(first, false);
    // Each presentation only takes effect after the queue drains.
    env.runUntilIdle();
    first->presentViewController(second, false);
    env.runUntilIdle();
    EXPECT_EQ(UIManager::topmostPresentedViewController(), second);
    // A presented controller's own view is owned by that controller.
    EXPECT_EQ(UIManager::owningViewController(second->view()), second);
}

TEST_F(UIManagerTest, TeardownInvalidatesAndReleasesTheViews)
{
    std::weak_ptr<ProbeView> view = viewMadeBy<ProbeView>(R"(host.views.create("ProbeView"))");
    ASSERT_FALSE(view.expired());
    auto strong = view.lock();
    bridge->invalidate();
    // Teardown invalidates the live view once.
    EXPECT_EQ(strong->invalidations, 1);
    strong.reset();
    // Once the test's reference is gone the view expires, so the UI manager no longer holds it,
    // and the root tag no longer maps to a view.
    EXPECT_TRUE(view.expired());
    EXPECT_EQ(uiManager->viewForReactTag(rootTag), nullptr);
}

TEST(ComponentViewTest, InitHooksRunForEveryBaseViewMadeAfterwards)
{
    TestEnvironment env;
    // The hook stays for the rest of the process, so what it records must too.
    static auto* made = new std::vector<std::string>;
    // The view's class name is logged, with " 10" added when the view is 10 wide.
    ComponentView::addInitHook("ComponentViewTest", [](const std::shared_ptr<ComponentView>& view) {
        made->push_back(view->className() + (view->bounds().size.width == 10 ? " 10" : ""));
    });
    // Registering a second hook under the same name fails.
    EXPECT_FALSE(ComponentView::addInitHook("ComponentViewTest", [](const std::shared_ptr<ComponentView>&) { }));
    // Clears anything logged before the two views below are made.
    made->clear();
    ComponentView::create(CGRectMake(0, 0, 10, 10));
    ProbeView::create();
    // The plain ComponentView with a 10-wide frame logs " 10". ProbeView, made with CGRectZero,
    // runs the hook too as a subclass.
    EXPECT_EQ(*made, (std::vector<std::string> { "ComponentView 10", "ProbeView" }));
}

} // namespace
