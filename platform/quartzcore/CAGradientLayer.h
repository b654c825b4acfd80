#pragma once

#include "platform/graphics/RGBAColor.h"
#include "platform/quartzcore/CALayer.h"

#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

// A layer that fills its bounds with a gradient between its colours, above
// its background. Points are in unit coordinates of the bounds. An axial
// gradient runs from startPoint to endPoint; a radial one is centred on
// startPoint and reaches endPoint on an ellipse whose radii are the two
// points' distances along x and along y, scaled by the bounds' width and
// height. Beyond either end the end colour goes on. "startPoint" and
// "endPoint" are animatable.
class CAGradientLayer : public CALayer {
public:
    enum class Type { Axial, Radial };

    static std::shared_ptr<CAGradientLayer> create();

    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    const std::vector<RGBAColor>& colors() const { return m_colors; }
    void setColors(std::vector<RGBAColor> colors) { m_colors = std::move(colors); }
    // One stop per colour, each 0...1 and not decreasing; none (or a list of
    // another length, or with a value that is not finite) spaces the colours
    // evenly.
    const std::optional<std::vector<double>>& locations() const { return m_locations; }
    void setLocations(std::optional<std::vector<double>> locations) { m_locations = std::move(locations); }
    CGPoint startPoint() const { return m_startPoint; }
    void setStartPoint(CGPoint point) { m_startPoint = point; }
    CGPoint endPoint() const { return m_endPoint; }
    void setEndPoint(CGPoint point) { m_endPoint = point; }

    std::shared_ptr<CALayer> presentationLayer() const override;

    // Into `cairo`, whose user space is the layer's bounds, with the colours'
    // alpha times `opacity`. A gradient without extent (a radial one on a
    // layer without height, say) draws nothing.
    void drawGradient(cairo_t* cairo, double opacity) const;

protected:
    CAGradientLayer() = default;
    AnimatedValues modelValues() const override;
    // Sets the values presentationLayer() copies on `copy`, for subclasses
    // whose presentation copies are of their own class.
    void presentInto(CAGradientLayer& copy) const;

private:
    std::vector<double> stopOffsets() const;

    Type m_type = Type::Axial;
    std::vector<RGBAColor> m_colors;
    std::optional<std::vector<double>> m_locations;
    CGPoint m_startPoint { 0.5, 0 };
    CGPoint m_endPoint { 0.5, 1 };
};
