#include "platform/graphics/CairoBlur.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

std::array<int, 3> boxRadii(double sigma)
{
    if (!(sigma > 0))
        return {};
    sigma = std::min(sigma, kMaxBlurSigma);
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many of the three take the smaller width so the variances add up.
    const double smaller = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> radii {};
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

namespace {

// The average of a box of `2r + 1` pixels from the sum of one channel, as a
// multiply and a shift, rounded to the nearest.
class BoxAverage {
public:
    explicit BoxAverage(int radius)
        : m_width(2 * static_cast<uint64_t>(radius) + 1)
        , m_reciprocal(((uint64_t(1) << 32) + m_width - 1) / m_width)
    {
    }
    uint32_t operator()(const uint32_t sums[4]) const
    {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= static_cast<uint32_t>(((sums[c] + m_width / 2) * m_reciprocal) >> 32) << (8 * c);
        return pixel;
    }

private:
    uint64_t m_width;
    uint64_t m_reciprocal;
};

inline uint32_t channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xff; }

// One box pass along every row, from `in` to `out`; pixels beyond the ends
// are transparent. Running sums make it cost the same whatever the radius.
void boxRows(const uint32_t* __restrict in, uint32_t* __restrict out, size_t width, size_t height, size_t stride, int radius)
{
    const BoxAverage average(radius);
    const size_t r = static_cast<size_t>(radius);
    for (size_t row = 0; row < height; ++row) {
        const uint32_t* source = in + row * stride;
        uint32_t* target = out + row * stride;
        uint32_t sums[4] = {};
        for (size_t x = 0; x < std::min(r, width); ++x)
            for (int c = 0; c < 4; ++c)
                sums[c] += channel(source[x], c);
        for (size_t x = 0; x < width; ++x) {
            const uint32_t entering = x + r < width ? source[x + r] : 0;
            const uint32_t leaving = x > r ? source[x - r - 1] : 0;
            for (int c = 0; c < 4; ++c)
                sums[c] += channel(entering, c) - channel(leaving, c);
            target[x] = average(sums);
        }
    }
}

// One box pass down every column, a row at a time, so that memory is read
// in order.
void boxColumns(const uint32_t* __restrict in, uint32_t* __restrict out, size_t width, size_t height, size_t stride, int radius)
{
    const BoxAverage average(radius);
    const size_t r = static_cast<size_t>(radius);
    std::vector<uint32_t> columnSums(width * 4, 0);
    uint32_t* __restrict sums = columnSums.data();
    for (size_t y = 0; y < std::min(r, height); ++y)
        for (size_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                sums[x * 4 + c] += channel(in[y * stride + x], c);
    for (size_t y = 0; y < height; ++y) {
        const uint32_t* entering = y + r < height ? in + (y + r) * stride : nullptr;
        const uint32_t* leaving = y > r ? in + (y - r - 1) * stride : nullptr;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t add = entering ? entering[x] : 0, remove = leaving ? leaving[x] : 0;
            for (int c = 0; c < 4; ++c)
                sums[x * 4 + c] += channel(add, c) - channel(remove, c);
            out[y * stride + x] = average(sums + x * 4);
        }
    }
}

} // namespace

void blurImage(cairo_surface_t* surface, double sigma)
{
    cairo_surface_flush(surface);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface)) / 4;
    const size_t width = static_cast<size_t>(cairo_image_surface_get_width(surface));
    const size_t height = static_cast<size_t>(cairo_image_surface_get_height(surface));
    std::vector<uint32_t> spare(stride * height);
    uint32_t* from = pixels;
    uint32_t* to = spare.data();
    for (auto pass : { boxRows, boxColumns }) {
        for (int radius : boxRadii(sigma)) {
            if (radius == 0)
                continue;
            pass(from, to, width, height, stride, radius);
            std::swap(from, to);
        }
    }
    if (from != pixels)
        std::copy(from, from + spare.size(), pixels);
    cairo_surface_mark_dirty(surface);
}
