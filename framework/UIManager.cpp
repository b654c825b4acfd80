/*
 * Keeps the component tree as a map from tag to Node, plus a reverse map from view address to tag,
 * and mutations update both along with each node's parent link and child list. Root nodes hold
 * their view weakly and come from registerRootView. Other nodes own their view; createView makes
 * them, insertChild and removeChild wire them, and dropView removes them with their subtree. Views
 * with ComponentHooks take children, frames and props through those hooks, and other views get the
 * defaults. Root tags and their app keys sit under a mutex for lookups from any thread.
 */
#include "framework/UIManager.h"

#include "framework/ComponentHooks.h"
#include "framework/DirectEvent.h"
#include "framework/ViewManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace {

void tellInvalidated(const std::shared_ptr<UIView>& view)
{
    if (auto* hooks = dynamic_cast<ComponentHooks*>(view.get()))
        hooks->invalidate();
}

} // namespace

std::shared_ptr<UIManager> UIManager::create(std::shared_ptr<EventDispatcher> eventDispatcher)
{
    return std::make_shared<UIManager>(std::move(eventDispatcher));
}

UIManager::UIManager(std::shared_ptr<EventDispatcher> eventDispatcher)
    : m_eventDispatcher(std::move(eventDispatcher))
{
}

int UIManager::allocateReactTag()
{
    // fetch_add returns the old value, so tags start at 1 and every caller, on any thread, gets
    // its own tag.
    return m_nextTag.fetch_add(1);
}

bool UIManager::isRootTag(int reactTag) const
{
    std::lock_guard lock(m_rootMutex);
    return m_rootTags.contains(reactTag);
}

std::optional<int> UIManager::rootTagForAppKey(const std::string& appKey) const
{
    std::lock_guard lock(m_rootMutex);
    std::optional<int> found;
    for (const auto& [tag, key] : m_rootTags) {
        if (key == appKey)
            found = tag; // tags grow, so the last match is the newest
    }
    return found;
}

int UIManager::registerRootView(const std::shared_ptr<UIView>& rootView, const std::string& appKey)
{
    assertMainThread("UIManager::registerRootView");
    // A root that is still tracked keeps its first tag when registered again.
    if (auto existing = reactTagForView(*rootView))
        return *existing;
    const int tag = allocateReactTag();
    // After invalidation the tag is still handed out and recorded as a root tag, but no node is
    // made, so view lookups for it find nothing.
    if (!m_invalidated) {
        Node root;
        root.rootView = rootView;
        m_nodes.emplace(tag, std::move(root));
        m_tags[rootView.get()] = tag;
    }
    std::lock_guard lock(m_rootMutex);
    m_rootTags.emplace(tag, appKey);
    return tag;
}

UIManager::Node* UIManager::node(int reactTag)
{
    auto found = m_nodes.find(reactTag);
    return found == m_nodes.end() ? nullptr : &found->second;
}

const UIManager::Node* UIManager::node(int reactTag) const
{
    auto found = m_nodes.find(reactTag);
    return found == m_nodes.end() ? nullptr : &found->second;
}

std::shared_ptr<UIView> UIManager::viewForReactTag(int reactTag) const
{
    assertMainThread("UIManager::viewForReactTag");
    const auto* found = node(reactTag);
    return found ? found->get() : nullptr;
}

std::optional<int> UIManager::reactTagForView(const UIView& view) const
{
    assertMainThread("UIManager::reactTagForView");
    auto found = m_tags.find(&view);
    if (found == m_tags.end())
        return std::nullopt;
    // A released root may have left its address to a new view.
    const auto* entry = node(found->second);
    if (!entry || entry->get().get() != &view)
        return std::nullopt;
    return found->second;
}

bool UIManager::isRootView(const UIView& view) const
{
    assertMainThread("UIManager::isRootView");
    const auto tag = reactTagForView(view);
    // Roots are the nodes that own no view. reactTagForView has already checked that the node
    // exists.
    return tag && !node(*tag)->view;
}

void UIManager::rootViewForReactTag(int reactTag, std::function<void(std::shared_ptr<UIView> rootView)> completion)
{
    std::weak_ptr<UIManager> weakThis = weak_from_this();
    // The walk runs on the main queue because nodes are main-thread state. A UIManager that is
    // already gone gives null.
    DispatchQueue::main()->async([weakThis, reactTag, completion = std::move(completion)] {
        auto self = weakThis.lock();
        if (!self) {
            completion(nullptr);
            return;
        }
        const Node* current = self->node(reactTag);
        // Follows parent links to the top node, which counts only when it is a root. Example: tag
        // 7 under 5 under root 1 gives root 1's view if it is still alive, while a detached
        // subtree gives null.
        while (current && current->parent)
            current = self->node(*current->parent);
        completion(current && !current->view ? current->rootView.lock() : nullptr);
    });
}

std::shared_ptr<UIView> UIManager::viewForNativeID(const std::string& nativeID, int rootTag) const
{
    assertMainThread("UIManager::viewForNativeID");
    const auto* root = node(rootTag);
    if (!root || nativeID.empty())
        return nullptr;
    // The root's children are pushed in reverse so that popping from the back visits them in
    // order, a preorder depth-first search. The root itself is never matched, and an empty
    // nativeID matches nothing.
    std::vector<int> pending(root->children.rbegin(), root->children.rend());
    while (!pending.empty()) {
        const auto* current = node(pending.back());
        pending.pop_back();
        if (!current)
            continue;
        if (current->view && current->view->nativeID() == nativeID)
            return current->view;
        pending.insert(pending.end(), current->children.rbegin(), current->children.rend());
    }
    return nullptr;
}

void UIManager::setSize(CGSize size, const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIManager::setSize");
    if (!view)
        return;
    const CGRect frame { view->frame().origin, size };
    if (auto* hooks = dynamic_cast<ComponentHooks*>(view.get()))
        hooks->setComponentFrame(frame);
    else
        ComponentHooks::applyComponentFrame(*view, frame);
}

std::shared_ptr<UIViewController> UIManager::owningViewController(const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIManager::owningViewController");
    // Looks at each view's next responder going up the superviews; the first that is a
    // UIViewController is the owner.
    for (auto current = view; current; current = current->superview()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(current->nextResponder()))
            return controller;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIManager::topmostPresentedViewController()
{
    assertMainThread("UIManager::topmostPresentedViewController");
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

void UIManager::createView(int reactTag, const std::shared_ptr<ViewManager>& manager, const PropBatch& props)
{
    assertMainThread("UIManager::createView");
    // Nothing is made after invalidation, for a tag already in use, or when the manager makes no
    // view.
    if (m_invalidated || m_nodes.contains(reactTag))
        return;
    auto view = manager->view();
    if (!view)
        return;
    Node created;
    created.view = view;
    created.manager = manager;
    m_nodes.emplace(reactTag, std::move(created));
    m_tags[view.get()] = reactTag;
    // applyProps finds the view through its node, so the node has to be in place first.
    applyProps(reactTag, props);
}

void UIManager::updateView(int reactTag, const PropBatch& props)
{
    assertMainThread("UIManager::updateView");
    applyProps(reactTag, props);
}

void UIManager::applyProps(int reactTag, const PropBatch& props)
{
    const auto* target = node(reactTag);
    // Root nodes own no view and take no props; an empty batch skips even didSetProps.
    if (!target || !target->view || props.empty())
        return;
    // Held here: a setter may drop the view through JavaScript-independent code.
    const auto view = target->view;
    const auto manager = target->manager;
    std::vector<std::string> names;
    names.reserve(props.size());
    // Props the manager does not export are skipped and left out of the names given to
    // didSetProps. An event prop set true gets a DirectEvent bound to this tag and prop name, and
    // any other value gets an empty DirectEvent.
    for (const auto& [name, value] : props) {
        const auto* prop = manager->viewProp(name);
        if (!prop)
            continue;
        names.push_back(name);
        if (prop->type == PropType::DirectEvent)
            prop->set(*view, value.asBool() ? DirectEvent(m_eventDispatcher, reactTag, name) : DirectEvent());
        else
            prop->set(*view, value);
    }
    if (auto* hooks = dynamic_cast<ComponentHooks*>(view.get()))
        hooks->didSetProps(names);
}

void UIManager::insertChild(int parentTag, int childTag, size_t index)
{
    assertMainThread("UIManager::insertChild");
    auto* parent = node(parentTag);
    auto* child = node(childTag);
    // The child must own its view and have no parent yet, so a root can never become a child.
    if (!parent || !child || !child->view || child->parent || parentTag == childTag)
        return;
    const auto parentView = parent->get();
    const auto childView = child->view;
    // UIKit forbids a view inside its own subtree; JavaScript checks its tree, this checks the views.
    if (!parentView || parentView->isDescendantOfView(childView))
        return;
    // An index past the end appends: with three children, index 7 becomes 3.
    index = std::min(index, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<long>(index), childTag);
    child->parent = parentTag;
    // The child enters m_componentChildren at the same index first, so insertComponentChild and
    // didUpdateComponentChildren see the updated list.
    if (auto* hooks = dynamic_cast<ComponentHooks*>(parentView.get())) {
        hooks->m_componentChildren.insert(hooks->m_componentChildren.begin() + static_cast<long>(index), childView);
        hooks->insertComponentChild(childView, index);
        hooks->didUpdateComponentChildren();
    } else {
        ComponentHooks::placeComponentChild(*parentView, childView, index);
    }
}

void UIManager::removeChild(int parentTag, int childTag)
{
    assertMainThread("UIManager::removeChild");
    auto* parent = node(parentTag);
    auto* child = node(childTag);
    // insertChild records the parent link and the list entry together, so a matching parent means
    // the tag is in the parent's list.
    if (!parent || !child || child->parent != parentTag)
        return;
    const auto childView = child->view;
    const auto position = std::find(parent->children.begin(), parent->children.end(), childTag);
    // The position is taken before erasing so that the same slot can be removed from
    // m_componentChildren.
    const auto index = static_cast<size_t>(position - parent->children.begin());
    parent->children.erase(position);
    child->parent.reset();
    const auto parentView = parent->get();
    if (auto* hooks = dynamic_cast<ComponentHooks*>(parentView.get())) {
        auto& componentChildren = hooks->m_componentChildren;
        if (index < componentChildren.size())
            componentChildren.erase(componentChildren.begin() + static_cast<long>(index));
        hooks->removeComponentChild(childView);
        hooks->didUpdateComponentChildren();
    } else {
        childView->removeFromSuperview();
    }
}

void UIManager::setFrame(int reactTag, CGRect frame)
{
    assertMainThread("UIManager::setFrame");
    const auto* target = node(reactTag);
    if (!target || !target->view)
        return;
    const auto view = target->view;
    if (auto* hooks = dynamic_cast<ComponentHooks*>(view.get()))
        hooks->setComponentFrame(frame);
    else
        ComponentHooks::applyComponentFrame(*view, frame);
    // A parent may lay itself out by its children (the scroll view's content size does).
    if (const auto* parent = target->parent ? node(*target->parent) : nullptr) {
        if (auto parentView = parent->get())
            parentView->setNeedsLayout();
    }
}

void UIManager::dropView(int reactTag)
{
    assertMainThread("UIManager::dropView");
    const auto* target = node(reactTag);
    if (!target || !target->view)
        return;
    // Detaching first clears the tag from its parent's list and subviews before the subtree is
    // forgotten.
    if (target->parent)
        removeChild(*target->parent, reactTag);
    forget(reactTag);
}

void UIManager::forget(int reactTag)
{
    auto found = m_nodes.find(reactTag);
    if (found == m_nodes.end())
        return;
    // The views go after the bookkeeping: a destructor may call back in.
    std::vector<Node> released;
    // Each node in the subtree moves into `released`. That keeps its view alive until every tag is
    // gone from both maps.
    std::vector<int> pending { reactTag };
    while (!pending.empty()) {
        auto entry = m_nodes.find(pending.back());
        pending.pop_back();
        if (entry == m_nodes.end())
            continue;
        pending.insert(pending.end(), entry->second.children.begin(), entry->second.children.end());
        m_tags.erase(entry->second.view.get());
        released.push_back(std::move(entry->second));
        m_nodes.erase(entry);
    }
    for (const auto& gone : released)
        tellInvalidated(gone.view);
}

void UIManager::invalidate()
{
    assertMainThread("UIManager::invalidate");
    if (m_invalidated)
        return;
    // Setting the flag before the views are told makes any createView from an invalidation
    // callback a no-op.
    m_invalidated = true;
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& [tag, entry] : m_nodes) {
        if (entry.view)
            views.push_back(entry.view);
    }
    for (const auto& view : views)
        tellInvalidated(view);
    // The moved-out nodes, and the views they own, are destroyed when the function returns, after
    // m_tags is cleared.
    auto released = std::exchange(m_nodes, {});
    m_tags.clear();
}
