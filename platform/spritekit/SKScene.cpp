/*
 * Scenes are created only inside a shared_ptr, so shared_from_this works. Each frame runs the
 * actions at the frame's timestamp, then one physics step over the clamped gap, then
 * didSimulatePhysics.
 */
#include "platform/spritekit/SKScene.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

std::shared_ptr<SKScene> SKScene::sceneWithSize(CGSize size)
{
    return std::shared_ptr<SKScene>(new SKScene(size));
}

SKScene::SKScene(CGSize size)
    : m_size(size)
    , m_physicsWorld(std::make_unique<SKPhysicsWorld>())
{
}

SKScene::~SKScene() = default;

void SKScene::processFrame(double timestamp)
{
    assertMainThread("SKScene::processFrame");
    constexpr double kFrame = 1.0 / RunLoop::kFramesPerSecond;
    // The first frame steps one frame's time. Later gaps are clamped, so a 0.1 s stall steps 1/30
    // s and a clock running backwards steps 0.
    const double elapsed = m_lastFrame ? std::clamp(timestamp - *m_lastFrame, 0.0, kMaxFrameStep) : kFrame;
    m_lastFrame = timestamp;
    auto self = shared_from_this(); // a contact handler may drop the view's hold
    runActions(*this, timestamp);
    m_physicsWorld->step(elapsed);
    didSimulatePhysics();
}
