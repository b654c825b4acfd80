#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/RGBAColor.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// A bitmap context drawn with Cairo, as UIKit's image contexts make them:
// coordinates in points with the origin at the top left and y growing down;
// the scale (pixels per point) is the first thing in the current transform.
// An opaque context starts black, any other transparent. Images are placed
// as Core Graphics places them, bottom row at the rect's minimum y, so code
// that flips the context (translate by the height, scale y by -1) draws them
// upright. Used by one thread at a time.
class CGContext {
public:
    enum class Opaque { No, Yes };
    enum class InterpolationQuality { Default, None, Low, Medium, High };
    // The most pixels a bitmap may have, so that a size from a caller never
    // makes a giant allocation.
    static constexpr size_t kMaxBitmapPixels = 64'000'000;

    // Null when the size is empty or not finite, the scale is not a positive
    // finite number, or the bitmap, ceil(width × scale) by ceil(height ×
    // scale) pixels, would be over kMaxBitmapPixels or beyond what Cairo makes.
    static std::shared_ptr<CGContext> createBitmap(CGSize sizeInPoints, double scale, Opaque opaque);

    void saveGState();
    void restoreGState();
    void translateBy(double tx, double ty);
    void scaleBy(double sx, double sy);
    void concatCTM(const CGAffineTransform& transform);
    void clipToRect(CGRect rect);
    // Later drawing shows only within `rect` and as far as the image's alpha
    // there allows, the image placed as drawImage places it. Kept with the
    // graphics state.
    void clipToMask(CGRect rect, std::shared_ptr<CGImage> mask);
    void setFillColor(const RGBAColor& color);
    void setInterpolationQuality(InterpolationQuality quality);
    void fillRect(CGRect rect);
    // Stretched into `rect`, its first row at the rect's maximum y.
    void drawImage(CGRect rect, const CGImage& image);

    // A copy of the pixels drawn so far.
    std::shared_ptr<CGImage> makeImage() const;

    cairo_t* cairo() const { return m_cairo; }
    double scale() const { return m_scale; }
    CGSize size() const { return m_size; }

    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

private:
    CGContext(cairo_surface_t* surface, CGSize size, double scale);

    // The mask in device pixels: the image and the map from device space
    // onto its pixels.
    struct Mask {
        std::shared_ptr<CGImage> image;
        CGAffineTransform deviceToImage;
    };
    struct GState {
        std::vector<Mask> masks;
        InterpolationQuality interpolation = InterpolationQuality::Default;
    };
    // Runs `draw`, through the masks when there are any.
    void drawMasked(const std::function<void()>& draw);

    GState m_state;
    std::vector<GState> m_savedStates;

    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    CGSize m_size;
    double m_scale;
};
