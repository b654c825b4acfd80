#pragma once

#include <array>

typedef struct _cairo_surface cairo_surface_t;

// Wider than any bitmap: a blur this wide or wider spreads every pixel over
// the whole image, and its box widths stay well inside int's range.
inline constexpr double kMaxBlurSigma = 100'000;

// Three box passes of these half widths, in pixels, approach a Gaussian of
// standard deviation `sigma` (at most kMaxBlurSigma; none for a sigma that is
// not positive): each box's variance is ((2r + 1)^2 - 1) / 12.
std::array<int, 3> boxRadii(double sigma);

// Blurs a premultiplied ARGB32 image surface in place, as a Gaussian of
// standard deviation `sigma` pixels: three box passes along the rows, then
// three down the columns, between the image and a copy.
void blurImage(cairo_surface_t* surface, double sigma);
