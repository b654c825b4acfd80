#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/RGBAColor.h"

#include <cstddef>
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// A bitmap context drawn with Cairo, as UIKit's image contexts make them:
// coordinates in points with the origin at the top left and y growing down;
// the scale (pixels per point) is the first thing in the current transform.
// An opaque context starts black, any other transparent. Used by one thread
// at a time.
class CGContext {
public:
    enum class Opaque { No, Yes };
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
    void setFillColor(const RGBAColor& color);
    void fillRect(CGRect rect);
    // Stretched into `rect`, upright.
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

    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    CGSize m_size;
    double m_scale;
};
