#pragma once

#include "platform/uikit/UIView.h"

#include <concepts>
#include <memory>
#include <utility>

// What the host hands a representable's make and update calls: the
// coordinator that makeCoordinator() made for this place in the tree.
template <class R>
struct UIViewRepresentableContext {
    using Coordinator = decltype(std::declval<const R&>().makeCoordinator());
    Coordinator coordinator;
};

template <class R>
concept HasCoordinator = requires(const R& representable) { representable.makeCoordinator(); };

// A view value that shows a UIView of its own. For each place in the tree the
// host calls, once, makeCoordinator() and then makeUIView(context), and
// updateUIView(view, context) right after making the view and after every
// evaluation of the body that produced the representable again. The host
// owns the coordinator and the view until the place leaves the tree.
//
//   struct Dial {
//       using Context = UIViewRepresentableContext<Dial>;
//       std::shared_ptr<DialCoordinator> makeCoordinator() const;
//       std::shared_ptr<DialView> makeUIView(const Context& context) const;
//       void updateUIView(DialView& view, const Context& context) const;
//   };
template <class R>
concept UIViewRepresentable = HasCoordinator<R>
    && requires(const R& representable, const UIViewRepresentableContext<R>& context) {
           { representable.makeUIView(context) } -> std::convertible_to<std::shared_ptr<UIView>>;
           representable.updateUIView(*representable.makeUIView(context), context);
       };
