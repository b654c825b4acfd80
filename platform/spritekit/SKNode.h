#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

class SKAction;
class SKPhysicsBody;
class SKScene;

// A node of a SpriteKit scene. Coordinates are the parent's, y upwards;
// zRotation is in radians, anticlockwise. A node owns its children; the link
// to the parent is weak. Actions run on the display frames of the scene the
// node is in. Main thread only.
//
// Subclasses construct through a protected constructor and make their own
// create(), returning std::shared_ptr<T>(new T(...)).
class SKNode : public std::enable_shared_from_this<SKNode> {
public:
    static std::shared_ptr<SKNode> create();
    virtual ~SKNode();

    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    double zRotation() const { return m_zRotation; }
    void setZRotation(double zRotation);
    double xScale() const { return m_xScale; }
    void setXScale(double scale) { m_xScale = scale; }
    double yScale() const { return m_yScale; }
    void setYScale(double scale) { m_yScale = scale; }
    void setScale(double scale);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // Adding a node that has a parent moves it; adding a node to itself or
    // to one of its descendants is a programming error; null is ignored.
    void addChild(const std::shared_ptr<SKNode>& node);
    void removeFromParent();
    // In drawing order, back to front.
    const std::vector<std::shared_ptr<SKNode>>& children() const { return m_children; }
    std::shared_ptr<SKNode> parent() const { return m_parent.lock(); }
    // The scene at the root of the parent chain (the node itself for a scene), or null.
    std::shared_ptr<SKScene> scene() const;

    // The action starts now, from the node's current values.
    void runAction(const std::shared_ptr<SKAction>& action);
    bool hasActions() const { return !m_actions.empty(); }
    void removeAllActions() { m_actions.clear(); }

    // A body that belongs to another node moves to this one.
    const std::shared_ptr<SKPhysicsBody>& physicsBody() const { return m_physicsBody; }
    void setPhysicsBody(std::shared_ptr<SKPhysicsBody> body);

protected:
    SKNode();

private:
    friend class SKScene;
    friend class SKPhysicsWorld;

    struct RunningAction {
        std::shared_ptr<SKAction> action;
        double startTime;
        double startAlpha;
    };
    void bodyFollows();
    // Runs the actions of the nodes in `scene` at a frame's media time.
    static void runActions(const SKScene& scene, double time);
    void evaluateActions(double time);
    bool isAncestorOf(const SKNode& node) const;

    CGPoint m_position;
    double m_zRotation = 0;
    double m_xScale = 1;
    double m_yScale = 1;
    double m_alpha = 1;
    bool m_hidden = false;
    std::weak_ptr<SKNode> m_parent;
    std::vector<std::shared_ptr<SKNode>> m_children;
    std::vector<RunningAction> m_actions;
    bool m_listedForActions = false;
    std::shared_ptr<SKPhysicsBody> m_physicsBody;
};
