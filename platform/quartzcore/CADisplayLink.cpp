/*
 * Registers display links with the main run loop for a per-frame callback and keeps every added
 * link alive in a list stored on the current Environment. The run loop's callback holds the link
 * only weakly; the list is the strong owner until invalidate() removes it, or until the
 * environment is released and invalidates whatever is left. deliverFrame records the timestamps
 * and then runs the callback, unless the link is invalid or paused.
 */
#include "platform/quartzcore/CADisplayLink.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakBind.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The run loop's hold on added links, released with the environment.
struct AddedLinks {
    ~AddedLinks()
    {
        // Moved out first: a released link's callback may own other links.
        auto held = std::move(links);
        for (auto& link : held)
            link->invalidate();
    }
    std::vector<std::shared_ptr<CADisplayLink>> links;
};

std::vector<std::shared_ptr<CADisplayLink>>& addedLinks()
{
    return Environment::current().shared<AddedLinks>().links;
}

} // namespace

std::shared_ptr<CADisplayLink> CADisplayLink::create(Callback callback)
{
    assertMainThread("CADisplayLink::create");
    return std::make_shared<CADisplayLink>(std::move(callback));
}

CADisplayLink::CADisplayLink(Callback callback)
    : m_callback(std::move(callback))
{
}

CADisplayLink::~CADisplayLink()
{
    if (m_token)
        m_token->invalidate();
}

void CADisplayLink::addToRunLoop()
{
    assertMainThread("CADisplayLink::addToRunLoop");
    if (!m_valid || m_token)
        return;
    // Bound weakly, so the frame callback alone never keeps the link alive; the push into
    // addedLinks is the owning reference.
    m_token = RunLoop::main().addFrameCallback(weakBind(weak_from_this(), &CADisplayLink::deliverFrame));
    addedLinks().push_back(shared_from_this());
}

void CADisplayLink::invalidate()
{
    assertMainThread("CADisplayLink::invalidate");
    if (!m_valid)
        return;
    // Erasing from addedLinks may drop the last other reference, and this keeps the object alive
    // to the end of the method.
    auto self = shared_from_this(); // the run loop may hold the last reference
    m_valid = false;
    if (auto token = std::exchange(m_token, nullptr))
        token->invalidate();
    std::erase(addedLinks(), self);
    // Releases whatever the callback captured, which can break cycles back to the link.
    m_callback = nullptr;
}

void CADisplayLink::setPaused(bool paused)
{
    assertMainThread("CADisplayLink::setPaused");
    m_paused = paused;
}

void CADisplayLink::deliverFrame(double timestamp, double targetTimestamp)
{
    if (!m_valid || m_paused)
        return;
    m_timestamp = timestamp;
    m_targetTimestamp = targetTimestamp;
    auto self = shared_from_this(); // the callback may invalidate
    // Calls a copy, because the callback may invalidate and clear m_callback while it is still
    // running.
    auto callback = m_callback;
    callback(*this);
}
