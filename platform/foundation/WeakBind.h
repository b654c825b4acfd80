#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

// Binds work that is posted, delayed or stored to an owner held weakly. The
// returned callable does nothing once the owner has gone; otherwise it calls
// function(owner, bound..., arguments...), where `function` is a closure
// taking the owner as `Owner&` or a member function of the owner's class.
// The owner is held strongly until the call returns, so work that drops the
// last outside reference does not destroy its owner under itself.
template <class Owner, class Function, class... Bound>
auto weakBind(std::weak_ptr<Owner> owner, Function function, Bound... bound)
{
    return [owner = std::move(owner), function = std::move(function), ... bound = std::move(bound)]<class... Arguments>(
               Arguments&&... arguments) mutable -> void
        requires std::invocable<Function&, Owner&, Bound&..., Arguments...>
    {
        const std::shared_ptr<Owner> strong = owner.lock();
        if (!strong)
            return;
        std::invoke(function, *strong, bound..., std::forward<Arguments>(arguments)...);
    };
}

template <class Owner, class Function, class... Bound>
auto weakBind(const std::shared_ptr<Owner>& owner, Function function, Bound... bound)
{
    return weakBind(std::weak_ptr<Owner>(owner), std::move(function), std::move(bound)...);
}
