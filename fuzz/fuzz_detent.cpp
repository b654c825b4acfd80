// The bottom sheet's size entries: "small", "medium", "large", "auto",
// percentages and whatever else a bundle passes.

#include "drawerpad/DrawerpadViewController.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"

#include <cmath>
#include <optional>

namespace {

using Context = UISheetPresentationControllerDetentResolutionContext;

// One environment and controller for the whole run, on this thread, which
// is the main thread; never destroyed, as nothing needs an orderly exit.
DrawerpadViewController& controller()
{
    struct Fixture {
        TestEnvironment environment;
        std::shared_ptr<DrawerpadViewController> controller = DrawerpadViewController::create();
    };
    static auto* fixture = new Fixture;
    return *fixture->controller;
}

bool isHeight(double height, double maximum) { return std::isfinite(height) && height >= 0 && height <= maximum; }

void checkDetent(const Value& size, std::optional<double> maxHeight)
{
    constexpr double kContentHeight = 500;
    constexpr double kViewHeight = 844;
    controller().view()->setFrame(CGRectMake(0, 0, 390, kViewHeight));
    auto recordedHeightIsSound = [&](const std::string&, double height) {
        fuzzCheck(isHeight(height, kViewHeight), "a detent reports a finite, non-negative height within the view");
    };
    auto detent = controller().makeDetent(size, kContentHeight, maxHeight, recordedHeightIsSound);
    fuzzCheck(detent != nullptr, "every size entry makes a detent");
    // Only custom detents resolve in a context, and only from iOS 16.
    if (!OperatingSystemVersion::isAtLeast(16))
        return;
    for (double maximum : { 0.0, 700.0 })
        fuzzCheck(isHeight(detent->resolvedValueInContext(Context(maximum)), maximum), "a detent resolves to a finite, non-negative height within the maximum");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    controller();
    const Value entry(std::string(fuzzText(data, size)));
    for (const char* os : { "16.0", "15.1" }) {
        Settings::shared().osVersion = os;
        for (auto maxHeight : { std::optional<double>(), std::optional<double>(250), std::optional<double>(-20) })
            checkDetent(entry, maxHeight);
    }
    const auto key = DrawerpadViewController::detentKey(entry);
    fuzzCheck(key == "custom-" + entry.asString(), "a string entry's key is the string after \"custom-\"");
    return 0;
}
