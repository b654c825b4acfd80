#pragma once

#include "platform/declarative/Color.h"
#include "platform/declarative/ModifiedContent.h"
#include "platform/declarative/State.h"
#include "platform/declarative/UIViewRepresentable.h"
#include "platform/foundation/RunLoop.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <tuple>
#include <vector>

// Told the size of a FluidGradientView on every layout: the smaller of its
// width and height, in points.
class FluidGradientDelegate {
public:
    virtual ~FluidGradientDelegate() = default;
    virtual void updateBlur(double size) = 0;
};

// A layer whose sublayers all cover its bounds.
class ResizableLayer : public CALayer {
public:
    static std::shared_ptr<ResizableLayer> create();

    void layoutSublayers() override;

protected:
    ResizableLayer() = default;
};

// One soft blob: a radial gradient of its colour, solid to 90% of its ellipse
// and fading out over the rest. Centre and extent are in unit coordinates of
// the layer, which covers the whole gradient view.
class BlobLayer : public CAGradientLayer {
public:
    // At a random centre and extent, opacity 1, due at once.
    static std::shared_ptr<BlobLayer> create(const Color& color);

    // Media time at or after which the blob moves next.
    double nextAnimationTime() const { return m_nextAnimationTime; }
    void setNextAnimationTime(double time) { m_nextAnimationTime = time; }

    CGPoint newPosition() const;
    // Width and height in unit coordinates; the height is scaled by the
    // layer's aspect when it is wider than tall, so that in points the
    // vertical radius is 0.25 to 1.75 times the horizontal one.
    CGSize newSize() const;
    // Moves to a new centre, extent and opacity over 1/speed s, from what
    // was last displayed. Does nothing unless speed > 0.
    void animate(double speed);
    void setColor(const Color& color);

    std::shared_ptr<CALayer> presentationLayer() const override;

protected:
    BlobLayer() = default;

private:
    double m_nextAnimationTime = 0;
};

// A field of blobs (base ones, then highlights overlaid on them) that glide
// to random places. One one-shot timer serves every blob: it is armed for the
// earliest due blob only, moves whatever is due when it fires and arms the
// next one. No timer exists while paused (speed 0) or in the background; the
// timer holds the view weakly. Main thread only.
class FluidGradientView : public UIView {
public:
    static std::shared_ptr<FluidGradientView> create(const std::vector<Color>& blobs, const std::vector<Color>& highlights, double speed);
    ~FluidGradientView() override;

    std::string className() const override { return "FluidGradientView"; }

    double speed() const { return m_speed; }
    const std::shared_ptr<ResizableLayer>& baseLayer() const { return m_baseLayer; }
    const std::shared_ptr<ResizableLayer>& highlightLayer() const { return m_highlightLayer; }
    const std::shared_ptr<NSTimer>& scheduledTimer() const { return m_scheduledTimer; }
    std::shared_ptr<FluidGradientDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FluidGradientDelegate> delegate) { m_delegate = std::move(delegate); }

    // Makes `layer` hold exactly one blob per colour: existing blobs are
    // recoloured in place, the surplus is removed from the end, new ones are
    // appended. Leaves the timer alone.
    void create(const std::vector<Color>& colors, CALayer& layer);
    // Sets the speed and restarts the scheduling.
    void update(double speed);

    void layoutSubviews() override;

protected:
    void init() override;

private:
    FluidGradientView(const std::vector<Color>& blobs, const std::vector<Color>& highlights, double speed);

    bool isRunning() const;
    std::vector<std::shared_ptr<BlobLayer>> allBlobLayers() const;
    double nextDelay() const;
    void postponeDueBlobs();
    void scheduleNextTimer();
    void animateDueBlobs();
    void invalidateTimer();
    void handleDidEnterBackground();
    void handleWillEnterForeground();

    double m_speed;
    const std::shared_ptr<ResizableLayer> m_baseLayer = ResizableLayer::create();
    const std::shared_ptr<ResizableLayer> m_highlightLayer = ResizableLayer::create();
    std::shared_ptr<NSTimer> m_scheduledTimer;
    std::weak_ptr<FluidGradientDelegate> m_delegate;
};

// The fluid gradient as a declarative view: a FluidGradientView filling its
// place, blurred by min(size^blur, 120) points, where size is the smaller side
// the view last reported.
class FluidGradient {
public:
    static constexpr double kMaxBlurRadius = 120;

    class Coordinator;
    struct Representable;

    FluidGradient(std::vector<Color> blobs, std::vector<Color> highlights, double speed, double blur);

    const std::vector<Color>& blobs() const { return m_blobs; }
    const std::vector<Color>& highlights() const { return m_highlights; }
    double speed() const { return m_speed; }
    double blur() const { return m_blur; }

    ModifiedContent<Representable> body() const;
    auto dynamicProperties() { return std::tie(m_blurValue); }

private:
    std::vector<Color> m_blobs;
    std::vector<Color> m_highlights;
    double m_speed;
    double m_blur;
    State<double> m_blurValue { 0 };
};

// Owns the platform view and applies only what really changed to it.
class FluidGradient::Coordinator : public FluidGradientDelegate, public std::enable_shared_from_this<Coordinator> {
public:
    static std::shared_ptr<Coordinator> create(std::vector<Color> blobs, std::vector<Color> highlights, double speed, Binding<double> blurValue);

    const std::vector<Color>& blobs() const { return m_blobs; }
    const std::vector<Color>& highlights() const { return m_highlights; }
    double speed() const { return m_speed; }
    const Binding<double>& blurValue() const { return m_blurValue; }
    const std::shared_ptr<FluidGradientView>& view() const { return m_view; }

    void update(const std::vector<Color>& blobs, const std::vector<Color>& highlights);
    void update(double speed);
    void updateBlur(double size) override;

private:
    Coordinator(std::vector<Color> blobs, std::vector<Color> highlights, double speed, Binding<double> blurValue);

    std::vector<Color> m_blobs;
    std::vector<Color> m_highlights;
    double m_speed;
    Binding<double> m_blurValue;
    std::shared_ptr<FluidGradientView> m_view;
};

struct FluidGradient::Representable {
    using Context = UIViewRepresentableContext<Representable>;

    std::shared_ptr<Coordinator> makeCoordinator() const;
    std::shared_ptr<FluidGradientView> makeUIView(const Context& context) const;
    void updateUIView(FluidGradientView& view, const Context& context) const;

    std::vector<Color> blobs;
    std::vector<Color> highlights;
    double speed;
    Binding<double> blurValue;
};
