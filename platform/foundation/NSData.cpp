/*
 * Turns the shared session's asynchronous data task into a blocking call by waiting on a signal
 * that the completion handler fires.
 */
#include "platform/foundation/NSData.h"

#include "platform/foundation/Dispatch.h"

#include <memory>
#include <utility>

std::optional<std::string> NSData::dataWithContentsOfURL(NSURLRequest request)
{
    auto signal = DispatchSignal::create();
    // Written before the signal fires and read after the wait, which orders the two.
    auto answer = std::make_shared<std::optional<std::string>>();
    auto task = NSURLSession::sharedSession()->dataTask(std::move(request), DispatchQueue::global(),
        [answer, handle = signal->handle()](NSURLSessionResult result) {
            // Any error leaves the answer empty, so the caller gets no value.
            if (result.error.empty())
                *answer = std::move(result.data);
            handle->fire();
        });
    task->resume();
    signal->wait(DispatchSignal::WhileWaiting::Block);
    return std::move(*answer);
}
