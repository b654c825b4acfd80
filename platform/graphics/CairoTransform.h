#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_matrix cairo_matrix_t;

// Multiplies `matrix` into the current transform, unless the result could
// not be inverted (or is not finite), in which case it changes nothing and
// says so. Cairo stops drawing for good after such a matrix; Core Graphics
// only draws nothing while it is current, so callers skip that drawing.
bool applyInvertibleTransform(cairo_t* cairo, const cairo_matrix_t& matrix);
