#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

class CALayer;
class SKNode;
class SKScene;

// A view that shows one scene, stretched over its bounds, and runs it: one
// frame of the scene per display frame of the main run loop while the view is
// in a window. The frame callback holds the view weakly and is dropped when
// the view leaves its window. What the scene shows goes into layers below the
// view's subviews after each frame (and at once when a scene is presented),
// so renders and screenshots show the sprites.
class SKView : public UIView {
public:
    static std::shared_ptr<SKView> create(CGRect frame = CGRectZero);
    ~SKView() override;

    std::string className() const override { return "SKView"; }

    // Replaces the scene shown: the old one hears willMoveFromView and leaves,
    // the new one (if any) hears didMoveToView. A scene shown by another view
    // leaves that view first.
    void presentScene(std::shared_ptr<SKScene> scene);
    const std::shared_ptr<SKScene>& scene() const { return m_scene; }
    // Off, the scene's background colour is drawn opaque.
    bool allowsTransparency() const { return m_allowsTransparency; }
    void setAllowsTransparency(bool allows);

    void didMoveToWindow() override;
    void didAssignBounds() override;

protected:
    explicit SKView(CGRect frame);
    void init() override;

private:
    void fitToBounds();
    void updateFrameDriver();
    void displayFrame(double timestamp, double targetTimestamp);
    // Mirrors the scene into m_sceneLayer's sublayers.
    void render();
    void renderNode(const SKNode& node, const CGAffineTransform& toScene, double alpha, size_t& used);

    std::shared_ptr<SKScene> m_scene;
    bool m_allowsTransparency = false;
    std::shared_ptr<RunLoop::FrameToken> m_frameToken;
    std::shared_ptr<CALayer> m_sceneLayer;
    // The scene's mapping onto the bounds: scene y upwards to view y downwards.
    CGAffineTransform m_sceneToView;
};
