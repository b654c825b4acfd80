#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EventDispatcher;
class UIView;
class UIViewController;
class ViewManager;

// The native side of the views JavaScript places: it owns every view that
// JavaScript has made and not yet dropped, keyed by `reactTag`, keeps the
// component tree (which view is whose child, up to the root views), applies
// props through the view managers' setters, and answers lookups.
//
// The bridge makes it at setup. Views are main-thread objects, so apart from
// the few calls marked "any thread" everything here runs on the main thread;
// JavaScript's view operations (host.views) reach it on the main queue, in
// the order JavaScript made them. A view is released once JavaScript has
// dropped it and nothing else holds it; a root view is held by whoever shows
// it, never by the UI manager.
class UIManager : public std::enable_shared_from_this<UIManager> {
public:
    // A batch of props in the order JavaScript set them. An event prop
    // carries true when JavaScript has a handler for it and null when not.
    using PropBatch = std::vector<std::pair<std::string, Value>>;

    static std::shared_ptr<UIManager> create(std::shared_ptr<EventDispatcher> eventDispatcher);
    explicit UIManager(std::shared_ptr<EventDispatcher> eventDispatcher);

    // Any thread.
    int allocateReactTag();
    bool isRootTag(int reactTag) const;
    // The root view registered last for the app key, if any.
    std::optional<int> rootTagForAppKey(const std::string& appKey) const;
    const std::shared_ptr<EventDispatcher>& eventDispatcher() const { return m_eventDispatcher; }

    // Gives a root view its tag; JavaScript then places views under it.
    int registerRootView(const std::shared_ptr<UIView>& rootView, const std::string& appKey);

    std::shared_ptr<UIView> viewForReactTag(int reactTag) const;
    std::optional<int> reactTagForView(const UIView& view) const;
    // A registered root view of a component tree.
    bool isRootView(const UIView& view) const;
    // Any thread. Calls `completion` on the main queue, later, with the root
    // view of the component tree that holds the tag (the root itself for a
    // root tag), or with null.
    void rootViewForReactTag(int reactTag, std::function<void(std::shared_ptr<UIView> rootView)> completion);
    // The first view in the component tree under the root view of `rootTag`,
    // depth first, whose nativeID is `nativeID`; null when there is none.
    std::shared_ptr<UIView> viewForNativeID(const std::string& nativeID, int rootTag) const;
    // Hands the view a new size; it keeps its origin.
    void setSize(CGSize size, const std::shared_ptr<UIView>& view);

    // The controller whose view is the view or its nearest ancestor with one.
    static std::shared_ptr<UIViewController> owningViewController(const std::shared_ptr<UIView>& view);
    // From the key window's root controller, the last in its chain of presented controllers.
    static std::shared_ptr<UIViewController> topmostPresentedViewController();

    // The view operations of host.views, already checked by the JavaScript side.
    void createView(int reactTag, const std::shared_ptr<ViewManager>& manager, const PropBatch& props);
    void updateView(int reactTag, const PropBatch& props);
    void insertChild(int parentTag, int childTag, size_t index);
    void removeChild(int parentTag, int childTag);
    // Also asks the view's component parent for a layout pass.
    void setFrame(int reactTag, CGRect frame);
    // Unmounts the view and forgets it and its component descendants; those
    // that have ComponentHooks are invalidated before they are let go.
    void dropView(int reactTag);

    // Tells views that have ComponentHooks, then forgets every view. Idempotent.
    void invalidate();

private:
    struct Node {
        // Null for a root, which is held weakly.
        std::shared_ptr<UIView> view;
        std::weak_ptr<UIView> rootView;
        std::shared_ptr<ViewManager> manager;
        std::optional<int> parent;
        std::vector<int> children;

        std::shared_ptr<UIView> get() const { return view ? view : rootView.lock(); }
    };

    Node* node(int reactTag);
    const Node* node(int reactTag) const;
    void applyProps(int reactTag, const PropBatch& props);
    void forget(int reactTag);

    std::shared_ptr<EventDispatcher> m_eventDispatcher;
    std::atomic<int> m_nextTag { 1 };
    bool m_invalidated = false;
    std::map<int, Node> m_nodes;
    std::map<const UIView*, int> m_tags;

    mutable std::mutex m_rootMutex;
    // Root tag to app key.
    std::map<int, std::string> m_rootTags;
};
