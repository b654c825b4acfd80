#pragma once

typedef struct _cairo cairo_t;

class CALayer;

// The one way layers become pixels. Draws a layer tree as the last display
// frame showed it (each layer's presentation copy) with Cairo: background,
// contents, text, sublayers (clipped by masksToBounds, with the corner
// radius), then the border; opacity applies to a layer with sublayers as a
// group. Affine transforms go into Cairo's matrix. A transform with
// perspective draws the layer's bounds offscreen and maps that image onto
// the destination quadrilateral pixel by pixel, leaving out what lies behind
// the eye (w <= 0); what such a layer's sublayers draw outside its bounds is
// not shown. Gradient layers fill their bounds with their gradient. A layer
// with a blur radius or the overlay compositing filter draws its subtree as
// one image: blurred (a Gaussian approached by three box passes each way,
// worked out coarser for wide radii) or blended with what lies below. A
// layer with a shadow draws it first, blurred the same way, from the alpha
// of its subtree; layers drawn with perspective cast none.
// Hidden and fully transparent layers are skipped, and so is a
// layer (with its sublayers) whose geometry is not finite or whose transform
// cannot be inverted; the rest of the tree is still drawn. Main thread.
class LayerRenderer {
public:
    // Into `cairo`, whose user space is the one `layer` is positioned in
    // (its superlayer's).
    static void render(const CALayer& layer, cairo_t* cairo);
    // In the layer's own coordinates (its bounds), without its position and
    // transform.
    static void renderInLayerSpace(const CALayer& layer, cairo_t* cairo);
};
