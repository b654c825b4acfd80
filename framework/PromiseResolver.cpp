/*
 * Copies share one State, so whichever copy settles first wins. The atomic exchange on `settled`
 * picks that one caller, which takes both stored functions out of the state before it calls the
 * one it needs.
 */
#include "framework/PromiseResolver.h"

#include <atomic>
#include <utility>

struct PromiseResolver::State {
    std::atomic<bool> settled { false };
    // Only the caller that flips `settled` touches these.
    ResolveFunction resolve;
    RejectFunction reject;
};

PromiseResolver::PromiseResolver(ResolveFunction resolve, RejectFunction reject)
    : m_state(std::make_shared<State>())
{
    m_state->resolve = std::move(resolve);
    m_state->reject = std::move(reject);
}

void PromiseResolver::resolve(Value value) const
{
    // exchange returns the old flag, so when two threads settle at once exactly one sees false and
    // goes on. A default-made resolver has no state and ignores the call.
    if (!m_state || m_state->settled.exchange(true))
        return;
    // Both halves go once settled: they may hold the JavaScript promise alive.
    auto resolve = std::exchange(m_state->resolve, nullptr);
    m_state->reject = nullptr;
    if (resolve)
        resolve(std::move(value));
}

void PromiseResolver::reject(std::string code, std::string message, Value error) const
{
    if (!m_state || m_state->settled.exchange(true))
        return;
    auto reject = std::exchange(m_state->reject, nullptr);
    m_state->resolve = nullptr;
    if (reject)
        reject(std::move(code), std::move(message), std::move(error));
}

bool PromiseResolver::isSettled() const
{
    return m_state && m_state->settled.load();
}
