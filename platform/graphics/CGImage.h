#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/RGBAColor.h"

#include <cstddef>
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// An immutable bitmap: a Cairo ARGB32 image surface (premultiplied alpha),
// sized in pixels. Nobody draws into the surface once it is an image, so an
// image may be shared and read from any thread.
class CGImage {
public:
    // Takes its own reference to `surface`, which must no longer be drawn
    // into. Null for a null surface, one in an error state, or one that is
    // not an ARGB32 image surface.
    static std::shared_ptr<CGImage> create(cairo_surface_t* surface);

    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    cairo_surface_t* surface() const { return m_surface; }

    // The part of the image within `pixelRect`, made integral and cut to the
    // image's bounds, so a band at the edge may come out narrower. Null when
    // nothing is left or the rect is not finite.
    std::shared_ptr<CGImage> cropping(CGRect pixelRect) const;

    // Stretches the image over `rect` of `cairo`'s user space, at `opacity`.
    void paint(cairo_t* cairo, const CGRect& rect, double opacity) const;

    // The colour at pixel (x, y), not premultiplied; transparent black
    // outside the image.
    RGBAColor colorAt(size_t x, size_t y) const;

    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

private:
    explicit CGImage(cairo_surface_t* surface);

    cairo_surface_t* m_surface;
    size_t m_width;
    size_t m_height;
};
