#pragma once

#include <memory>
#include <vector>

// Releases the children of a node being destroyed without recursing on the
// depth of the tree: while one release runs on a thread, the children that
// nested destructors give up wait in its list and go one after another, so a
// chain of any length costs constant stack. A node's own destructor still
// runs when its last reference goes; only its children's wait for it to finish.
class TreeRelease {
public:
    template <class Node>
    static void release(std::vector<std::shared_ptr<Node>> children)
    {
        std::vector<std::shared_ptr<void>> nodes;
        nodes.reserve(children.size());
        // Backwards, so that they go front to back.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            nodes.push_back(std::move(*it));
        releaseNodes(std::move(nodes));
    }

private:
    static void releaseNodes(std::vector<std::shared_ptr<void>> nodes);
};
