/*
 * Carries out the module's JavaScript methods. Most of them hop to the main queue, resolve a root
 * view by its tag, find views in its tree by nativeID through the bridge's UI manager, and then
 * act on them. The keyboard check polls itself on a timer. Position tracking hands its two views
 * to a display link that runs updatePosition every frame, and the module keeps only a weak
 * reference to the newest link.
 */
#include "Vorn/ViewUtils.h"

#include "Vorn/LaunchTasks.h"
#include "framework/Bridge.h"
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "packages/DeviceIdentification.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CADisplayLink.h"
#include "platform/services/CLLocationManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

#include <chrono>
#include <cmath>
#include <variant>

VORN_EXPORT_VIEW_MANAGER(ViewUtils);

namespace {

// The keyboard brings windows of these classes; the one at index 1 shows
// that it came up over the app's window.
bool isKeyboardWindowClass(const std::string& className)
{
    return className == "UITextEffectsWindow" || className == "UIRemoteKeyboardWindow";
}

// Checks are numbered 0 to 251, so a keyboard that never shows gives up after 251 waits of 20 ms,
// about 5.02 seconds.
constexpr Duration kKeyboardPollInterval = std::chrono::milliseconds(20);
// About five seconds of polling.
constexpr int kLastKeyboardCheck = 251;

// Resolves true once the window list has grown past its size when polling began and its second
// window is a keyboard window. Otherwise it looks again after the interval until the last check,
// then resolves false. Each later look is a fresh call from the main queue, so the stack does not
// grow.
void checkForKeyboardWindow(size_t startingCount, int check, PromiseResolver resolver)
{
    const auto windows = UIApplication::sharedApplication()->windows();
    if (windows.size() > startingCount && windows.size() > 1 && isKeyboardWindowClass(windows[1]->className())) {
        resolver.resolve(true);
        return;
    }
    if (check >= kLastKeyboardCheck) {
        resolver.resolve(false);
        return;
    }
    // The poll holds the promise until it answers, and nothing else.
    DispatchQueue::main()->after(kKeyboardPollInterval, [startingCount, check, resolver] {
        checkForKeyboardWindow(startingCount, check + 1, resolver);
    });
}

// Searches depth-first, the view itself before its subviews and subviews in order, and returns the
// first text field or text view found, or null.
std::shared_ptr<UIView> findTextInput(const std::shared_ptr<UIView>& view)
{
    if (dynamic_cast<UITextField*>(view.get()) || dynamic_cast<UITextView*>(view.get()))
        return view;
    for (const auto& subview : view->subviews()) {
        if (auto input = findTextInput(subview))
            return input;
    }
    return nullptr;
}

const char* accuracyName(CLAccuracyAuthorization accuracy)
{
    switch (accuracy) {
    case CLAccuracyAuthorization::FullAccuracy:
        return "full";
    case CLAccuracyAuthorization::ReducedAccuracy:
        return "reduced";
    }
    // A value a later system may add.
    return "unknown";
}

// Passed to the identification client as its timeout for one request.
constexpr double kRequestIdTimeoutSeconds = 60;

} // namespace

ViewUtils::ViewUtils()
{
    // Each exported name spells the JavaScript method with its argument labels and is bound to the
    // member that serves it.
    exportMethod("checkForStoreReviewPrompt:rejecter:", &ViewUtils::checkForStoreReviewPrompt);
    exportMethod("runLaunchTasks", &ViewUtils::runLaunchTasks);
    exportMethod("trackPositionOfOtherView:nodeNativeID:trackingNodeNativeID:", &ViewUtils::trackPositionOfOtherView);
    exportMethod("getLocationAccuracy:rejecter:", &ViewUtils::getLocationAccuracy);
    exportMethod("generateRequestId:userId:resolver:rejecter:", &ViewUtils::generateRequestId);
    exportMethod("focusInput:nativeId:", &ViewUtils::focusInput);
    exportMethod("animateGenie:x:y:", &ViewUtils::animateGenie);
    exportMethod("animateArc:x:y:offsetX:offsetY:", &ViewUtils::animateArc);
    exportMethod("animateArc1:endNode:hideStart:", &ViewUtils::animateArc1);
}

// Needs the module to be owned by a shared_ptr; shared_from_this fails otherwise.
std::shared_ptr<ViewUtils> ViewUtils::self()
{
    return std::static_pointer_cast<ViewUtils>(shared_from_this());
}

std::shared_ptr<UIManager> ViewUtils::uiManager() const
{
    auto bridge = this->bridge();
    // Null when the bridge is gone, which every lookup below treats as no result.
    return bridge ? bridge->uiManager() : nullptr;
}

void ViewUtils::rootViewForTag(int reactTag, RootViewCompletion completion) const
{
    assertMainThread("ViewUtils::rootViewForTag");
    if (auto manager = uiManager())
        manager->rootViewForReactTag(reactTag, std::move(completion));
}

std::shared_ptr<UIView> ViewUtils::viewForNativeID(const std::string& nativeID, const std::shared_ptr<UIView>& rootView) const
{
    assertMainThread("ViewUtils::viewForNativeID");
    auto manager = uiManager();
    if (!manager || !rootView)
        return nullptr;
    const auto rootTag = manager->reactTagForView(*rootView);
    return rootTag ? manager->viewForNativeID(nativeID, *rootTag) : nullptr;
}

std::shared_ptr<UIWindow> ViewUtils::activeKeyWindow()
{
    assertMainThread("ViewUtils::activeKeyWindow");
    // Scenes are tried in the application's order, and the first foreground-active one decides,
    // even when its key window is null.
    for (const auto& scene : UIApplication::sharedApplication()->connectedScenes()) {
        if (scene->activationState() == UISceneActivationState::ForegroundActive)
            return scene->keyWindow();
    }
    return nullptr;
}

void ViewUtils::checkForStoreReviewPrompt(PromiseResolver resolver)
{
    // The starting window count is read on the main queue, just before the first check.
    DispatchQueue::main()->async([resolver] {
        checkForKeyboardWindow(UIApplication::sharedApplication()->windows().size(), 0, resolver);
    });
}

void ViewUtils::runLaunchTasks()
{
    DispatchQueue::main()->async([] {
        // With no presented view controller the tasks are skipped, and nothing retries them.
        if (auto controller = UIManager::topmostPresentedViewController())
            LaunchTasks::perform(controller);
    });
}

void ViewUtils::trackPositionOfOtherView(int rootViewNode, std::string nodeNativeID, std::string trackingNodeNativeID)
{
    DispatchQueue::main()->async(weakBind(self(), [rootViewNode, nodeNativeID = std::move(nodeNativeID), trackingNodeNativeID = std::move(trackingNodeNativeID)](ViewUtils& module) {
        // The pending lookup holds the module, as the platform's block would.
        auto self = module.self();
        // A missing root view, node or tracking node ends the request quietly, and no link is
        // started.
        module.rootViewForTag(rootViewNode, [self, nodeNativeID, trackingNodeNativeID](std::shared_ptr<UIView> rootView) {
            if (!rootView)
                return;
            auto node = self->viewForNativeID(nodeNativeID, rootView);
            if (!node)
                return;
            auto trackingNode = self->viewForNativeID(trackingNodeNativeID, rootView);
            if (!trackingNode)
                return;
            const TrackedViews views { node, trackingNode };
            // The link captures only the weak pair, so it keeps neither view alive.
            auto link = CADisplayLink::create([views](CADisplayLink& link) { updatePosition(link, views); });
            // Earlier links run on: each ends with its own views.
            self->m_positionLink = link;
            link->addToRunLoop();
        });
    }));
}

void ViewUtils::updatePosition(CADisplayLink& link, const TrackedViews& views)
{
    // Both views are re-checked every frame, and once either is released the link stops itself.
    auto node = views.node.lock();
    auto trackingNode = views.trackingNode.lock();
    if (!node || !trackingNode) {
        link.invalidate();
        return;
    }
    // A node outside any window skips the frame but leaves the link running.
    auto window = node->window();
    if (!window)
        return;
    // The tracking node's bounds go to window coordinates, then into the node's superview, where
    // center is measured. For example, 40 by 20 bounds at window point (100, 200) and a superview
    // at window point (0, 150) give (100, 50, 40, 20) and a centre of (120, 60).
    const CGRect inWindow = trackingNode->convertRect(trackingNode->bounds(), window);
    const CGRect inSuperview = window->convertRect(inWindow, node->superview());
    const CGPoint center { CGRectGetMidX(inSuperview), CGRectGetMidY(inSuperview) };
    // A view scaled to nothing somewhere on the way gives no position.
    if (!std::isfinite(center.x) || !std::isfinite(center.y))
        return;
    node->setCenter(center);
}

void ViewUtils::getLocationAccuracy(PromiseResolver resolver)
{
    // A new location manager is made for each call, and the promise is resolved at once on the
    // queue the method runs on.
    resolver.resolve(Value::Dictionary { { "accuracy", accuracyName(CLLocationManager::create()->accuracyAuthorization()) } });
}

void ViewUtils::generateRequestId(std::string apiKey, std::string userId, PromiseResolver resolver)
{
    DeviceIdentificationConfiguration configuration;
    configuration.apiKey = std::move(apiKey);
    // Region and response format are fixed; only the key and the linked user id come from
    // JavaScript.
    configuration.region = DeviceIdentificationConfiguration::Region::Global;
    configuration.responseFormat = DeviceIdentificationConfiguration::ResponseFormat::Default;
    auto client = DeviceIdentificationFactory::client(std::move(configuration));
    // The client refuses a key or linked id with a line break itself, and its
    // descriptions never hold the key.
    client->visitorIdentification({ std::move(userId) }, kRequestIdTimeoutSeconds, callQueue(), [resolver](VisitorIdentificationResult result) {
        // A response resolves with its request id alone. Any other result is taken as the error
        // and rejects with code "error", repeating the description in the details.
        if (const auto* response = std::get_if<VisitorIdentificationResponse>(&result)) {
            resolver.resolve(response->requestId);
            return;
        }
        const auto& error = std::get<DeviceIdentificationError>(result);
        resolver.reject("error", error.localizedDescription, Value::Dictionary { { "localizedDescription", error.localizedDescription } });
    });
}

void ViewUtils::focusInput(int rootViewNode, std::string nativeId)
{
    DispatchQueue::main()->async(weakBind(self(), [rootViewNode, nativeId = std::move(nativeId)](ViewUtils& module) {
        module.rootViewForTag(rootViewNode, weakBind(module.self(), [nativeId](ViewUtils& module, std::shared_ptr<UIView> rootView) {
            if (!rootView)
                return;
            auto view = module.viewForNativeID(nativeId, rootView);
            if (!view)
                return;
            // A view that can take focus gets it itself; otherwise the first text input inside it
            // does, and a view with none is left alone.
            if (view->canBecomeFirstResponder()) {
                view->becomeFirstResponder();
                return;
            }
            if (auto input = findTextInput(view))
                input->becomeFirstResponder();
        }));
    }));
}
