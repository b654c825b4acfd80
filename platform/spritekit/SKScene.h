#pragma once

#include "platform/spritekit/SKNode.h"
#include "platform/spritekit/SKPhysicsWorld.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>

class SKView;

// The root of a node tree, shown by an SKView. Its frame has the origin at
// the bottom left and y upwards, as wide and high as its size. While
// presented, the view runs one frame of it per display frame: the nodes'
// actions, then one physics step, after which the contacts are delivered and
// the scene hears didSimulatePhysics. A scene whose view is out of its window
// runs no frames.
class SKScene : public SKNode {
public:
    static std::shared_ptr<SKScene> sceneWithSize(CGSize size);
    ~SKScene() override;

    CGSize size() const { return m_size; }
    void setSize(CGSize size) { m_size = size; }
    CGRect frame() const { return CGRectMake(0, 0, m_size.width, m_size.height); }
    const UIColor& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(UIColor color) { m_backgroundColor = color; }
    SKPhysicsWorld& physicsWorld() { return *m_physicsWorld; }
    // The view presenting the scene, held weakly.
    std::shared_ptr<SKView> view() const { return m_view.lock(); }

    virtual void didMoveToView(SKView&) { }
    virtual void willMoveFromView(SKView&) { }
    // At the end of each frame, after the contacts.
    virtual void didSimulatePhysics() { }

    // One frame at `timestamp` (seconds of media time): actions are
    // evaluated at that time, then physics advances by the time since the
    // previous frame (1/60 s for the first frame, at most kMaxFrameStep).
    void processFrame(double timestamp);
    // Longer gaps (the view was away from its window) are not made up.
    static constexpr double kMaxFrameStep = 1.0 / 30;

protected:
    explicit SKScene(CGSize size);

private:
    friend class SKView;

    CGSize m_size;
    UIColor m_backgroundColor = UIColor::colorWithRed(0.15, 0.15, 0.15, 1);
    std::weak_ptr<SKView> m_view;
    std::optional<double> m_lastFrame;
    // Released before the nodes, which it lets go of.
    std::unique_ptr<SKPhysicsWorld> m_physicsWorld;
};
