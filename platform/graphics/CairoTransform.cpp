#include "platform/graphics/CairoTransform.h"

#include <cairo.h>

#include <cmath>
#include <initializer_list>

bool applyInvertibleTransform(cairo_t* cairo, const cairo_matrix_t& matrix)
{
    cairo_matrix_t combined;
    cairo_get_matrix(cairo, &combined);
    cairo_matrix_multiply(&combined, &matrix, &combined);
    // Cairo's own test: its inversion of a pure scale does not look at the determinant.
    const double determinant = combined.xx * combined.yy - combined.xy * combined.yx;
    if (determinant == 0 || !std::isfinite(determinant) || cairo_matrix_invert(&combined) != CAIRO_STATUS_SUCCESS)
        return false;
    for (double entry : { combined.xx, combined.yx, combined.xy, combined.yy, combined.x0, combined.y0 })
        if (!std::isfinite(entry))
            return false;
    cairo_transform(cairo, &matrix);
    return true;
}
