/*
 * The view shows a scene by mirroring its sprites, in tree order, into sublayers of one clipping
 * layer. It drives the scene from the main run loop's frame callback only while it has both a
 * window and a scene. presentScene swaps and notifies scenes, updateFrameDriver adds or drops the
 * weakly bound callback, and each displayFrame runs a scene frame and then renders.
 */
#include "platform/spritekit/SKView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/spritekit/SKScene.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/UIImage.h"

#include <cmath>

std::shared_ptr<SKView> SKView::create(CGRect frame)
{
    return adopt(new SKView(frame));
}

SKView::SKView(CGRect frame)
    : UIView(frame)
    , m_sceneLayer(CALayer::create())
{
    m_sceneLayer->setMasksToBounds(true);
}

SKView::~SKView() = default;

void SKView::init()
{
    // Index 0 keeps the sprites beneath the layers of any subviews.
    layer()->insertSublayer(m_sceneLayer, 0);
    fitToBounds();
}

void SKView::presentScene(std::shared_ptr<SKScene> scene)
{
    assertMainThread("SKView::presentScene");
    // Presenting the current scene again does nothing, so its frame clock is not reset.
    if (scene == m_scene)
        return;
    // This strong reference becomes the scene's weak back pointer.
    auto self = std::static_pointer_cast<SKView>(this->self());
    if (scene) {
        // A scene belongs to one view at a time. The other view releases it first, so its
        // willMoveFromView comes before this view's didMoveToView.
        if (auto other = scene->view())
            other->presentScene(nullptr);
    }
    if (auto old = std::exchange(m_scene, nullptr)) {
        old->willMoveFromView(*this);
        old->m_view.reset();
    }
    m_scene = std::move(scene);
    if (m_scene) {
        m_scene->m_view = self;
        // Without a previous timestamp, the first frame after presenting steps one frame's time
        // rather than the time the scene spent away.
        m_scene->m_lastFrame.reset();
        auto presented = m_scene; // the callback may present another scene
        presented->didMoveToView(*this);
    }
    updateFrameDriver();
    render();
}

void SKView::setAllowsTransparency(bool allows)
{
    assertMainThread("SKView::setAllowsTransparency");
    m_allowsTransparency = allows;
    render();
}

void SKView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    updateFrameDriver();
}

void SKView::didAssignBounds()
{
    UIView::didAssignBounds();
    fitToBounds();
}

void SKView::fitToBounds()
{
    m_sceneLayer->setFrame(bounds());
    render();
}

void SKView::updateFrameDriver()
{
    // Without a window or a scene, releasing the token drops the frame callback.
    if (!window() || !m_scene) {
        m_frameToken = nullptr;
        return;
    }
    if (!m_frameToken)
        m_frameToken = RunLoop::main().addFrameCallback(weakBind(std::static_pointer_cast<SKView>(self()), &SKView::displayFrame));
}

void SKView::displayFrame(double timestamp, double)
{
    if (!m_scene)
        return;
    auto scene = m_scene; // a contact handler may present another scene
    scene->processFrame(timestamp);
    render();
}

void SKView::render()
{
    const CGSize viewSize = bounds().size;
    size_t used = 0;
    if (m_scene) {
        const CGSize sceneSize = m_scene->size();
        // Each axis maps the scene onto the bounds, so a 300 × 200 scene in a 600 × 400 view gets
        // sx = sy = 2. A zero scene dimension gives scale 0 instead of a division by zero.
        const double sx = sceneSize.width != 0 ? viewSize.width / sceneSize.width : 0;
        const double sy = sceneSize.height != 0 ? viewSize.height / sceneSize.height : 0;
        // y is flipped and shifted by the view height: scene y = 0 lands at the view's bottom
        // edge, and scene y = sceneHeight lands at view y = 0.
        m_sceneToView = CGAffineTransformMake(sx, 0, 0, -sy, 0, viewSize.height);
        RGBAColor background = m_scene->backgroundColor().CGColor();
        if (!m_allowsTransparency)
            background.alpha = 1;
        m_sceneLayer->setBackgroundColor(background);
        renderNode(*m_scene, CGAffineTransformIdentity, 1, used);
    } else {
        m_sceneLayer->setBackgroundColor(std::nullopt);
    }
    // Layers are reused in drawing order; those left over go.
    const auto& layers = m_sceneLayer->sublayers();
    while (layers.size() > used)
        layers.back()->removeFromSuperlayer();
}

void SKView::renderNode(const SKNode& node, const CGAffineTransform& parentToScene, double parentAlpha, size_t& used)
{
    // A hidden node hides its whole subtree and takes no layer.
    if (node.isHidden())
        return;
    // Opacity multiplies down the tree, so 0.5 under a 0.5 parent draws at 0.25.
    const double alpha = parentAlpha * node.alpha();
    // A scene's own position does not move what it shows.
    CGAffineTransform toScene = parentToScene;
    if (&node != m_scene.get()) {
        CGAffineTransform local = CGAffineTransformConcat(CGAffineTransformMakeScale(node.xScale(), node.yScale()), CGAffineTransformMakeRotation(node.zRotation()));
        local.tx = node.position().x;
        local.ty = node.position().y;
        toScene = CGAffineTransformConcat(local, parentToScene);
    }
    // Only sprites take a layer; other nodes still pass their transform and alpha to their
    // children.
    if (const auto* sprite = dynamic_cast<const SKSpriteNode*>(&node)) {
        std::shared_ptr<CALayer> layer;
        if (used < m_sceneLayer->sublayers().size()) {
            layer = m_sceneLayer->sublayers()[used];
        } else {
            layer = CALayer::create();
            m_sceneLayer->addSublayer(layer);
        }
        ++used;
        // The texture's rows run downwards: flipped into the sprite's y-up
        // axes before those map into the view.
        const CGAffineTransform toView = CGAffineTransformConcat(toScene, m_sceneToView);
        const CGSize size = sprite->unscaledSize();
        // The bounds are the unscaled size taken as absolute values; the scale and its sign reach
        // the layer through the transform.
        layer->setBounds(CGRectMake(0, 0, std::abs(size.width), std::abs(size.height)));
        // The layer's y runs down the texture, the sprite's up.
        layer->setAnchorPoint({ sprite->anchorPoint().x, 1 - sprite->anchorPoint().y });
        layer->setPosition({ toView.tx, toView.ty });
        // The translation already went to position. Negating the second column turns the layer's
        // downward y into the sprite's upward y.
        layer->setTransform(CATransform3DMakeAffineTransform(CGAffineTransformMake(toView.a, toView.b, -toView.c, -toView.d, 0, 0)));
        layer->setOpacity(alpha);
        const auto& texture = sprite->texture();
        layer->setContents(texture ? texture->image()->CGImage() : nullptr);
        layer->setBackgroundColor(texture ? std::nullopt : std::optional<RGBAColor>(sprite->color().CGColor()));
    }
    for (const auto& child : node.children())
        renderNode(*child, toScene, alpha, used);
}
