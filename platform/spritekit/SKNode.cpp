/*
 * Keeps the node tree, a node's physics body and its running actions in step. Children are owned
 * and parents are weak links. When a subtree enters or leaves a scene, the bodies in it are
 * attached to or detached from that scene's physics world, and setting a position or rotation
 * pushes the change to an attached body. runAction records an action's start and lists the node
 * once in an environment-wide list. A scene frame calls runActions, which evaluates that scene's
 * listed nodes and drops any node that is gone or has no actions left.
 */
#include "platform/spritekit/SKNode.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/spritekit/SKAction.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKPhysicsWorld.h"
#include "platform/spritekit/SKScene.h"

#include <algorithm>

std::shared_ptr<SKNode> SKNode::create()
{
    return std::shared_ptr<SKNode>(new SKNode());
}

SKNode::SKNode() = default;

SKNode::~SKNode() = default;

void SKNode::setPosition(CGPoint position)
{
    m_position = position;
    bodyFollows();
}

void SKNode::setZRotation(double zRotation)
{
    m_zRotation = zRotation;
    bodyFollows();
}

void SKNode::bodyFollows()
{
    // A body outside any world is left alone. Inside one, followNode either moves the Box2D body
    // or records where it is to start.
    if (m_physicsBody && m_physicsBody->m_world)
        m_physicsBody->followNode(*this);
}

void SKNode::setPhysicsBody(std::shared_ptr<SKPhysicsBody> body)
{
    assertMainThread("SKNode::setPhysicsBody");
    // Setting the body already held is a no-op; otherwise the steps below would take it from this
    // very node.
    if (body == m_physicsBody)
        return;
    if (body) {
        // A body held by another node is cleared from that node first. That detaches it from its
        // world and resets its node link.
        if (auto owner = body->node())
            owner->setPhysicsBody(nullptr);
    }
    if (m_physicsBody) {
        if (m_physicsBody->m_world)
            m_physicsBody->m_world->detach(*m_physicsBody);
        m_physicsBody->m_node.reset();
    }
    m_physicsBody = std::move(body);
    if (!m_physicsBody)
        return;
    // The body joins a world only if the node is already under a scene. Otherwise attachTree picks
    // it up when an ancestor is added to one.
    m_physicsBody->m_node = weak_from_this();
    if (auto scene = this->scene())
        scene->physicsWorld().attach(*m_physicsBody, *this);
}

void SKNode::setScale(double scale)
{
    m_xScale = scale;
    m_yScale = scale;
}

bool SKNode::isAncestorOf(const SKNode& node) const
{
    for (auto current = node.parent(); current; current = current->parent())
        if (current.get() == this)
            return true;
    return false;
}

void SKNode::addChild(const std::shared_ptr<SKNode>& node)
{
    assertMainThread("SKNode::addChild");
    if (!node)
        return;
    // Without this check the owning tree could form a cycle of shared_ptrs, and scene() would then
    // walk parents forever.
    if (node.get() == this || node->isAncestorOf(*this))
        fatal("SKNode::addChild: a node cannot be added to itself or to one of its descendants");
    // The node leaves its old parent, and that parent's world, before being linked here, so
    // detachTree still finds the old scene.
    node->removeFromParent();
    node->m_parent = weak_from_this();
    m_children.push_back(node);
    if (auto scene = this->scene())
        scene->physicsWorld().attachTree(*node);
}

void SKNode::removeFromParent()
{
    assertMainThread("SKNode::removeFromParent");
    auto parent = m_parent.lock();
    if (!parent)
        return;
    auto self = shared_from_this(); // the parent may hold the last reference
    // Bodies are detached before the parent link is cut, because scene() is found through that
    // link.
    if (auto scene = this->scene())
        scene->physicsWorld().detachTree(*this);
    std::erase(parent->m_children, self);
    m_parent.reset();
}

std::shared_ptr<SKScene> SKNode::scene() const
{
    // const_pointer_cast is needed because shared_from_this() on a const node yields a pointer to
    // const. dynamic_pointer_cast returns null when the root is not a scene.
    auto root = std::const_pointer_cast<SKNode>(shared_from_this());
    while (auto parent = root->parent())
        root = parent;
    return std::dynamic_pointer_cast<SKScene>(root);
}

namespace {

// The nodes with running actions, so that a frame visits only them and not
// every node of its scene.
struct NodesWithActions {
    std::vector<std::weak_ptr<SKNode>> nodes;
};

} // namespace

void SKNode::runAction(const std::shared_ptr<SKAction>& action)
{
    assertMainThread("SKNode::runAction");
    if (!action)
        return;
    // The start time and alpha are captured now, so a fade begun during another fade starts from
    // the alpha at this moment.
    m_actions.push_back({ action, mediaTime(), m_alpha });
    // The flag keeps the node in the list once, however many actions it runs.
    if (!m_listedForActions) {
        m_listedForActions = true;
        Environment::current().shared<NodesWithActions>().nodes.push_back(weak_from_this());
    }
}

void SKNode::runActions(const SKScene& scene, double time)
{
    auto& nodes = Environment::current().shared<NodesWithActions>().nodes;
    // Entries are removed by swapping in the last entry without advancing i, so the moved entry is
    // still visited this pass. Nodes of other scenes stay listed while they have actions.
    for (size_t i = 0; i < nodes.size();) {
        const auto node = nodes[i].lock();
        if (node && node->scene().get() == &scene)
            node->evaluateActions(time);
        if (node && !node->m_actions.empty()) {
            ++i;
            continue;
        }
        if (node)
            node->m_listedForActions = false;
        nodes[i] = std::move(nodes.back());
        nodes.pop_back();
    }
}

void SKNode::evaluateActions(double time)
{
    for (size_t i = 0; i < m_actions.size();) {
        const RunningAction running = m_actions[i];
        const SKAction& action = *running.action;
        // Example: duration 2 s, started at 10 s, frame at 11 s gives progress 0.5. A time before
        // the start clamps to 0, and a zero duration gives 1 at once.
        const double progress = action.m_duration > 0 ? std::clamp((time - running.startTime) / action.m_duration, 0.0, 1.0) : 1;
        switch (action.m_kind) {
        case SKAction::Kind::FadeAlpha:
            // Fading from 1 to 0 at progress 0.5 sets alpha 0.5. Several fades run in list order,
            // so the last one sets this frame's alpha.
            m_alpha = running.startAlpha + (action.m_alpha - running.startAlpha) * progress;
            break;
        case SKAction::Kind::RemoveFromParent:
            removeFromParent();
            break;
        }
        // A finished action is erased, and the next one shifts into i. The size check covers the
        // list having shrunk during the step.
        if (progress >= 1 && i < m_actions.size())
            m_actions.erase(m_actions.begin() + static_cast<long>(i));
        else
            ++i;
    }
}
