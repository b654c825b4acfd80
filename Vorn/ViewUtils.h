#pragma once

#include "framework/PromiseResolver.h"
#include "framework/ViewManager.h"

#include <functional>
#include <memory>
#include <string>

class CADisplayLink;
class UIManager;
class UIWindow;

// Small utilities the app's screens call from JavaScript: waiting for the
// keyboard's windows before a store review prompt, the launch tasks,
// pinning one view's centre to another's, the location accuracy, a
// device-identification request id, focusing a text input, and three
// animations on snapshots of mounted views: the genie effect and two arc
// flights, which take the key window from activeKeyWindow(). It is a view
// manager without a view type of its own, so its methods run on the
// framework's UI-manager queue and move to the main queue to touch views.
//
// Position tracking runs one display link per call. A link holds both views
// weakly and ends itself on the first frame after either is released, so it
// keeps nothing alive and does not run on for ever.
class ViewUtils : public ViewManager {
public:
    using RootViewCompletion = std::function<void(std::shared_ptr<UIView> rootView)>;

    ViewUtils();

    // The lookups below are for the module's exports, main thread. A view by
    // its tag is the inherited viewForReactTag().
    //
    // Calls `completion` later on the main queue with the root view whose
    // component tree holds the tag, or null; never when the bridge or its UI
    // manager is gone.
    void rootViewForTag(int reactTag, RootViewCompletion completion) const;
    // The view with the nativeID in the component tree of `rootView`, or null.
    std::shared_ptr<UIView> viewForNativeID(const std::string& nativeID, const std::shared_ptr<UIView>& rootView) const;
    // The key window of the first foreground-active scene, or null.
    static std::shared_ptr<UIWindow> activeKeyWindow();

    // The link the last position tracking started; null once it has ended.
    std::shared_ptr<CADisplayLink> positionLink() const { return m_positionLink.lock(); }

    void checkForStoreReviewPrompt(PromiseResolver resolver);
    void runLaunchTasks();
    void trackPositionOfOtherView(int rootViewNode, std::string nodeNativeID, std::string trackingNodeNativeID);
    void getLocationAccuracy(PromiseResolver resolver);
    void generateRequestId(std::string apiKey, std::string userId, PromiseResolver resolver);
    void focusInput(int rootViewNode, std::string nativeId);
    // The animations on snapshots of mounted views. x and y of the genie are
    // taken and not used.
    void animateGenie(int node, double x, double y);
    void animateArc(int node, double x, double y, double offsetX, double offsetY);
    void animateArc1(int startNode, int endNode, bool hideStart);

private:
    struct TrackedViews {
        std::weak_ptr<UIView> node;
        std::weak_ptr<UIView> trackingNode;
    };

    std::shared_ptr<ViewUtils> self();
    std::shared_ptr<UIManager> uiManager() const;
    // Each frame: centres the node on the tracking node.
    static void updatePosition(CADisplayLink& link, const TrackedViews& views);

    std::weak_ptr<CADisplayLink> m_positionLink;
};
