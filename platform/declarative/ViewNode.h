#pragma once

#include "platform/declarative/FillingView.h"
#include "platform/declarative/ModifiedContent.h"
#include "platform/declarative/ObservableObject.h"
#include "platform/declarative/UIViewRepresentable.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// The host's side of a view value: one node per place in the tree, kept from
// one evaluation to the next and holding what must outlive a value (the
// State storage, the subscriptions, the representable's coordinator and view,
// the modifiers' wrapper). The node types follow the value types, so the
// tree's shape is fixed at compile time.
//
// A composed view is any value type with `body() const` returning another
// view value. It may list its State and ObservedObject members:
//
//   auto dynamicProperties() { return std::tie(m_level, m_model); }
//
// Its node then keeps the first value's State storage for the values that
// follow, and marks its body stale on each announcement of those properties.
// The node tells the host (through `invalidate`), which evaluates the stale
// bodies on its next turn: any number of announcements in one turn of the
// main queue give one evaluation.

template <class V>
concept ComposedView = requires(const V& view) { view.body(); };

template <class V>
concept HasDynamicProperties = requires(V& view) { view.dynamicProperties(); };

using Invalidate = std::function<void()>;

template <class V>
class ViewNode;

template <ComposedView V>
class ViewNode<V> {
public:
    using Body = decltype(std::declval<const V&>().body());

    ViewNode(V value, Invalidate invalidate)
        : m_value(std::move(value))
        , m_invalidate(std::move(invalidate))
        , m_body(m_value.body(), m_invalidate)
    {
        subscribe();
    }
    ViewNode(const ViewNode&) = delete;
    ViewNode& operator=(const ViewNode&) = delete;

    void update(V value)
    {
        inheritDynamicProperties(value);
        m_value = std::move(value);
        subscribe();
        evaluateBody();
    }
    // Evaluates the stale bodies at and below this node.
    void refresh()
    {
        if (m_bodyIsStale)
            evaluateBody();
        else
            m_body.refresh();
    }
    std::shared_ptr<UIView> uiView() const { return m_body.uiView(); }

private:
    void evaluateBody()
    {
        m_bodyIsStale = false;
        m_body.update(m_value.body());
    }

    void subscribe()
    {
        m_subscriptions.clear();
        if constexpr (HasDynamicProperties<V>) {
            std::apply([this](auto&... properties) { (addSubscription(properties), ...); }, m_value.dynamicProperties());
        }
    }

    void addSubscription(const auto& property)
    {
        // The subscription lives in m_subscriptions, so it never outlives this node.
        if (auto subscription = property.subscribe([this] { bodyDidGoStale(); }))
            m_subscriptions.push_back(std::move(subscription));
    }

    void bodyDidGoStale()
    {
        m_bodyIsStale = true;
        m_invalidate();
    }

    void inheritDynamicProperties(V& value)
    {
        if constexpr (HasDynamicProperties<V>) {
            auto fresh = value.dynamicProperties();
            auto previous = m_value.dynamicProperties();
            [&]<size_t... I>(std::index_sequence<I...>) {
                (std::get<I>(fresh).inherit(std::get<I>(previous)), ...);
            }(std::make_index_sequence<std::tuple_size_v<decltype(fresh)>>());
        }
    }

    V m_value;
    Invalidate m_invalidate;
    std::vector<std::shared_ptr<Subscription>> m_subscriptions;
    bool m_bodyIsStale = false;
    ViewNode<Body> m_body;
};

template <UIViewRepresentable R>
class ViewNode<R> {
public:
    using Context = UIViewRepresentableContext<R>;

    ViewNode(const R& value, const Invalidate&)
        : m_context { value.makeCoordinator() }
        , m_view(value.makeUIView(m_context))
    {
        value.updateUIView(*m_view, m_context);
    }
    ViewNode(const ViewNode&) = delete;
    ViewNode& operator=(const ViewNode&) = delete;

    void update(const R& value) { value.updateUIView(*m_view, m_context); }
    void refresh() { }
    std::shared_ptr<UIView> uiView() const { return m_view; }

private:
    Context m_context;
    decltype(std::declval<const R&>().makeUIView(std::declval<const Context&>())) m_view;
};

template <class Content>
class ViewNode<ModifiedContent<Content>> {
public:
    ViewNode(ModifiedContent<Content> value, const Invalidate& invalidate)
        : m_wrapper(FillingView::create())
        , m_content(std::move(value.content), invalidate)
    {
        value.modifiers.applyTo(*m_wrapper);
        m_wrapper->addSubview(m_content.uiView());
    }
    ViewNode(const ViewNode&) = delete;
    ViewNode& operator=(const ViewNode&) = delete;

    void update(ModifiedContent<Content> value)
    {
        value.modifiers.applyTo(*m_wrapper);
        m_content.update(std::move(value.content));
    }
    void refresh() { m_content.refresh(); }
    std::shared_ptr<UIView> uiView() const { return m_wrapper; }

private:
    std::shared_ptr<FillingView> m_wrapper;
    ViewNode<Content> m_content;
};
