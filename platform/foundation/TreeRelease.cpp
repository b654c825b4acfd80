#include "platform/foundation/TreeRelease.h"

#include <iterator>
#include <utility>

namespace {

// The list of the release running on this thread, if any.
thread_local std::vector<std::shared_ptr<void>>* t_pending = nullptr;

} // namespace

void TreeRelease::releaseNodes(std::vector<std::shared_ptr<void>> nodes)
{
    if (t_pending) {
        t_pending->insert(t_pending->end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
        return;
    }
    t_pending = &nodes;
    while (!nodes.empty()) {
        auto node = std::move(nodes.back());
        nodes.pop_back();
        node.reset(); // may add the node's own children to the list
    }
    t_pending = nullptr;
}
