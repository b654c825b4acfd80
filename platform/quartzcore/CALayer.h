#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/Time.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CATransform3D.h"
#include "platform/graphics/RGBAColor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGContext;

// The edges of edgeAntialiasingMask, named as Core Animation names them: the
// bottom edge is at the bounds' minimum y, the top edge at its maximum.
inline constexpr unsigned kCALayerLeftEdge = 1u << 0;
inline constexpr unsigned kCALayerRightEdge = 1u << 1;
inline constexpr unsigned kCALayerBottomEdge = 1u << 2;
inline constexpr unsigned kCALayerTopEdge = 1u << 3;

// A node of the layer tree. Geometry follows Core Animation: `position` is
// where the `anchorPoint` (in unit coordinates of the bounds) sits in the
// superlayer, `transform` applies about that point, and `frame` is derived
// from the three. A layer owns its sublayers; the link to the superlayer is weak.
//
// "position" and "bounds" are observable: a change posts the old and new value
// (std::any holding CGPoint or CGRect), and only when the value really changed.
// Layers are not thread-safe; those of views are used on the main thread only.
//
// Animations added to a layer are copied, kept in the order added and
// evaluated on the display frames of the main run loop into what
// presentationLayer() answers; the model values never change by them. A
// layer that leaves the tree (removed from its superlayer, or moved) loses
// its animations and those of its sublayers, as unfinished; a released
// layer's animations end without telling their delegates.
class CALayer : public KeyValueObservable, public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> create();
    virtual ~CALayer();

    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    CGRect bounds() const { return m_bounds; }
    void setBounds(CGRect bounds);
    CGPoint anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(CGPoint anchorPoint);
    const CATransform3D& transform() const { return m_transform; }
    void setTransform(const CATransform3D& transform);
    // The bounding box of the transformed bounds in the superlayer's space.
    CGRect frame() const;
    // Sets position and bounds size so that frame() gives `frame` back
    // (exactly for scales and quarter turns).
    void setFrame(CGRect frame);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const std::optional<RGBAColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<RGBAColor> color) { m_backgroundColor = color; }
    double zPosition() const { return m_zPosition; }
    void setZPosition(double zPosition) { m_zPosition = zPosition; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }

    // Drawn stretched to the bounds.
    const std::shared_ptr<CGImage>& contents() const { return m_contents; }
    void setContents(std::shared_ptr<CGImage> contents) { m_contents = std::move(contents); }
    // Pixels of the contents per point; what a layer drawn through an
    // offscreen image (one with perspective) is rendered at, at least.
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }
    // Which edges are antialiased. A layer drawn with perspective follows
    // each edge's bit; an affine one antialiases all its edges unless the
    // mask is 0. Edges drawn without antialiasing cover exactly the pixels
    // whose centres they hold, so adjacent layers meet without seams.
    unsigned edgeAntialiasingMask() const { return m_edgeAntialiasingMask; }
    void setEdgeAntialiasingMask(unsigned mask) { m_edgeAntialiasingMask = mask; }
    // Rounds the background and the border, and with masksToBounds the clip
    // of the contents and sublayers.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    // Drawn inside the bounds, above the sublayers.
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    const std::optional<RGBAColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<RGBAColor> color) { m_borderColor = color; }
    // Blurs the layer and its sublayers as one image, in points. A negative
    // or non-finite radius is ignored.
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    // A shadow of everything the layer and its sublayers draw, cast below
    // them: their alpha blurred by the radius (a Gaussian of standard
    // deviation radius / 2, in points), moved by the offset, in the colour at
    // the opacity. None while the opacity is 0 (the default) or the layer
    // masks to its bounds.
    const std::optional<RGBAColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<RGBAColor> color) { m_shadowColor = color; }
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    // How the layer and its sublayers composite onto what is below, by the
    // filter's name: "CIOverlayBlendMode"; other names draw normally.
    const std::string& compositingFilter() const { return m_compositingFilter; }
    void setCompositingFilter(std::string filter) { m_compositingFilter = std::move(filter); }

    // Draws the layer and its sublayers as the last display frame showed
    // them, in the layer's own coordinates (its bounds), leaving out its own
    // position and transform.
    void renderInContext(CGContext& context) const;

    // Back to front.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    std::shared_ptr<CALayer> superlayer() const { return m_superlayer.lock(); }
    // Each of these first takes the layer out of its current superlayer.
    // Adding a layer to itself or to one of its sublayers is a programming error.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    // The index is clamped to 0...count.
    void insertSublayer(const std::shared_ptr<CALayer>& layer, long index);
    // A sibling that is not a sublayer of this layer puts the layer at the back
    // (below) or the front (above).
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void removeFromSuperlayer();
    bool isDescendantOf(const CALayer& ancestor) const;

    // Sizes and places the sublayers; nothing by default. Called in the
    // layout pass of a layer marked by setNeedsLayout(), which a change of
    // its bounds size or of its sublayers makes too: once per turn of the
    // main queue, superlayers before their sublayers, each layer at most once
    // per pass (one marked again once laid out waits for the next). Off the
    // main thread a mark lays the layer out at once.
    virtual void layoutSublayers() { }
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out every marked layer now. Main thread.
    static void layoutMarkedLayers();
    // The layout pass of the environment: one block on the main queue, run
    // once per turn while anything is marked. It runs the prelude (where
    // UIKit lays out its views), then the marked layers. Main thread.
    static void scheduleLayoutPass();
    static void setLayoutPassPrelude(std::function<void()> prelude);

    // Between this layer's coordinates and another layer's. Layers of
    // different trees meet in the space their root layers are positioned in;
    // a null layer stands for the root of this layer's tree.
    CGPoint convertPoint(CGPoint point, const std::shared_ptr<CALayer>& toLayer) const;
    CGPoint convertPointFrom(CGPoint point, const std::shared_ptr<CALayer>& fromLayer) const;
    CGRect convertRect(CGRect rect, const std::shared_ptr<CALayer>& toLayer) const;
    CGRect convertRectFrom(CGRect rect, const std::shared_ptr<CALayer>& fromLayer) const;

    // A non-empty key replaces the animation added under the same key, which
    // stops unfinished; an empty key adds one that no key reaches. A duration
    // of 0 becomes the transaction's. A begin time of 0 becomes the current
    // time, or the time of the first display frame that commits the
    // animation when that frame runs late and its time is earlier: the frame
    // shows the animation's start, never the model values.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key = {});
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // In the order added.
    std::vector<std::string> animationKeys() const;

    // A copy of this layer (without sublayers, of the same class) with what
    // the last display frame showed: the model values, with those of animated
    // key paths as the animations made them. "transform.scale" scales the
    // transform uniformly on top of the model (or animated) transform.
    virtual std::shared_ptr<CALayer> presentationLayer() const;

    // For the animator: evaluates the animations at a frame's time, ends those
    // that are over and tells the delegates.
    void commitFrame(TimePoint time);
    bool needsFrames() const;
    bool hasAnimations() const { return !m_animations.empty() || m_needsCommit; }

protected:
    CALayer();
    // Sets the values presentationLayer() copies on `copy`.
    void presentInto(CALayer& copy) const;
    // What the animations of a frame start from: the model values of the
    // animatable key paths.
    virtual AnimatedValues modelValues() const;
    // What the last frame's animations made of the key paths they touched.
    const AnimatedValues& presentedValues() const { return m_presented; }

private:
    void insertAt(const std::shared_ptr<CALayer>& layer, size_t index);
    enum class Side { Below, Above };
    void insertBeside(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling, Side side);
    // Leaves `layer` without a superlayer, ready to become ours.
    void takeFromSuperlayer(CALayer& layer);
    CGPoint toSuperlayer(CGPoint point) const;
    CGPoint fromSuperlayer(CGPoint point) const;
    static CGPoint convert(CGPoint point, const CALayer& from, const CALayer& to);
    static CGRect convert(CGRect rect, const CALayer& from, const CALayer& to);
    std::shared_ptr<const CALayer> root() const;
    struct AddedAnimation;
    void stopAnimations(std::vector<std::shared_ptr<AddedAnimation>> removed);
    void needsCommit();
    void layOut(uint64_t pass);
    static void runLayoutPass();
    // Superlayers first, in the order marked among equals, in linear time.
    static void sortByDepth(std::vector<std::shared_ptr<CALayer>>& layers);

    // What adding layers and laying them out reads and writes comes first,
    // in as few cache lines as it fits: a pass may touch thousands of layers.
    CGPoint m_position;
    CGRect m_bounds;
    CGPoint m_anchorPoint { 0.5, 0.5 };
    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    std::weak_ptr<CALayer> m_superlayer;
    bool m_needsLayout = false;
    bool m_transformIsIdentity = true;
    uint64_t m_layoutPass = 0;
    // The depth below the root, as the layout pass's last sort found it.
    uint64_t m_depthSort = 0;
    size_t m_depth = 0;
    CATransform3D m_transform;
    double m_opacity = 1;
    bool m_hidden = false;
    std::optional<RGBAColor> m_backgroundColor;
    double m_zPosition = 0;
    bool m_masksToBounds = false;
    std::shared_ptr<CGImage> m_contents;
    double m_contentsScale = 1;
    unsigned m_edgeAntialiasingMask = kCALayerLeftEdge | kCALayerRightEdge | kCALayerBottomEdge | kCALayerTopEdge;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    std::optional<RGBAColor> m_borderColor;
    double m_blurRadius = 0;
    std::string m_compositingFilter;
    std::optional<RGBAColor> m_shadowColor = RGBAColor { 0, 0, 0, 1 };
    CGSize m_shadowOffset { 0, -3 };
    double m_shadowRadius = 3;
    double m_shadowOpacity = 0;
    std::vector<std::shared_ptr<AddedAnimation>> m_animations;
    AnimatedValues m_presented;
    bool m_needsCommit = false;
};
