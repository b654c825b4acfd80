/*
 * Tests the module registry. Classes exported with the macros register when the program loads, in
 * declaration order. JavaScript finds a module by its declared moduleName or else its class name,
 * and a view manager's component name drops a trailing "Manager". Invalidating a bridge, or
 * destroying the test environment, invalidates each module once and clears the current bridge. The
 * test classes live in an anonymous namespace and are exported at file scope after it. Bridge
 * tests build a TestEnvironment before the bridge and call setUp before looking modules up.
 */
#include "framework/Bridge.h"
#include "framework/ModuleRegistry.h"
#include "framework/ViewManager.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Declares no name, so JavaScript knows it by its class name.
class PlainNamedModule : public NativeModule { };

class DeclaredNameModule : public NativeModule {
public:
    // Overriding moduleName replaces the class name for lookups by JavaScript.
    std::string moduleName() const override { return "DeclaredRequestReview"; }
};

class TrackableViewManager : public ViewManager { };

class DeclaredViewManager : public ViewManager {
public:
    std::string moduleName() const override { return "DrawerpadViewManager"; }
};

class InvalidationCountingModule : public NativeModule {
public:
    // Counts calls, so a test can tell a single invalidation from a repeated one.
    void invalidate() override { ++invalidations; }
    int invalidations = 0;
};

} // namespace

// The export order here is the order the first test expects to find among the registered classes.
VORN_EXPORT_MODULE(PlainNamedModule);
VORN_EXPORT_MODULE(DeclaredNameModule);
VORN_EXPORT_VIEW_MANAGER(TrackableViewManager);
VORN_EXPORT_VIEW_MANAGER(DeclaredViewManager);
VORN_EXPORT_MODULE(InvalidationCountingModule);

namespace {

TEST(ModuleRegistryTest, ClassesRegisterAtLoadInOrder)
{
    // Other files register classes too, in an order across files that the linker picks.
    const std::vector<std::string> ours { "PlainNamedModule", "DeclaredNameModule", "TrackableViewManager", "DeclaredViewManager", "InvalidationCountingModule" };
    std::vector<std::string> names;
    for (const auto& moduleClass : registeredModuleClasses()) {
        // Keeps only this file's classes, whose relative order the linker leaves intact.
        if (std::find(ours.begin(), ours.end(), moduleClass.className) != ours.end())
            names.push_back(moduleClass.className);
    }
    EXPECT_EQ(names, ours);
}

TEST(ModuleRegistryTest, JavaScriptNamesComeFromTheDeclaredNameOrTheClassName)
{
    TestEnvironment env;
    auto bridge = Bridge::create();
    bridge->setUp();

    struct Case {
        const char* jsName;
        const char* className;
        const char* componentName; // empty for plain modules
    };
    const Case cases[] = {
        { "PlainNamedModule", "PlainNamedModule", "" },
        { "DeclaredRequestReview", "DeclaredNameModule", "" },
        { "TrackableViewManager", "TrackableViewManager", "TrackableView" },
        { "DrawerpadViewManager", "DeclaredViewManager", "DrawerpadView" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.jsName);
        auto module = bridge->moduleForName(testCase.jsName);
        ASSERT_TRUE(module);
        EXPECT_EQ(module->className(), testCase.className);
        EXPECT_EQ(module->bridge(), bridge);
        auto manager = std::dynamic_pointer_cast<ViewManager>(module);
        // Plain modules are not view managers, so they compare against an empty component name.
        EXPECT_EQ(manager ? manager->componentName() : "", testCase.componentName);
    }
    EXPECT_FALSE(bridge->moduleForName("DeclaredNameModule")) << "a declared name replaces the class name";
    EXPECT_FALSE(bridge->moduleForName("TrackableView")) << "modules are found by module name, not component name";
    // Each registered class yields exactly one module in the bridge's registry.
    EXPECT_EQ(bridge->moduleRegistry()->modules().size(), registeredModuleClasses().size());
}

// Only one trailing "Manager" is dropped: "ManagerManager" becomes "Manager", while a name that is
// nothing but "Manager", or has it elsewhere, stays as it is.
TEST(ModuleRegistryTest, ComponentNamesDropOnlyATrailingManager)
{
    struct Case {
        const char* moduleName;
        const char* componentName;
    };
    const Case cases[] = {
        { "FluidGradientReactViewManager", "FluidGradientReactView" },
        { "ManagerView", "ManagerView" },
        { "ColorfulView", "ColorfulView" },
        { "Manager", "Manager" },
        { "ManagerManager", "Manager" },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ViewManager::componentNameForModuleName(testCase.moduleName), testCase.componentName) << testCase.moduleName;
}

TEST(ModuleRegistryTest, TeardownInvalidatesEveryModuleOnce)
{
    TestEnvironment env;
    auto bridge = Bridge::create();
    bridge->setUp();
    auto module = std::dynamic_pointer_cast<InvalidationCountingModule>(bridge->moduleForName("InvalidationCountingModule"));
    ASSERT_TRUE(module);
    // setUp makes this bridge the current one.
    EXPECT_EQ(Bridge::current(), bridge);

    bridge->invalidate();
    // The second invalidate finds the bridge already invalid and reaches no module.
    bridge->invalidate();
    EXPECT_EQ(module->invalidations, 1);
    EXPECT_FALSE(bridge->isValid());
    EXPECT_EQ(Bridge::current(), nullptr);
}

// The module pointer outlives the scope, so its counter can still be read after the environment
// that owned the bridge is gone.
TEST(ModuleRegistryTest, TheTestEnvironmentTearsDownTheCurrentBridge)
{
    std::shared_ptr<InvalidationCountingModule> module;
    {
        TestEnvironment env;
        auto bridge = Bridge::create();
        bridge->setUp();
        module = std::dynamic_pointer_cast<InvalidationCountingModule>(bridge->moduleForName("InvalidationCountingModule"));
    }
    ASSERT_TRUE(module);
    EXPECT_EQ(module->invalidations, 1);
    // A new environment starts with no bridge left over from the previous one.
    TestEnvironment next;
    EXPECT_EQ(Bridge::current(), nullptr);
}

} // namespace
