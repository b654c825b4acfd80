#pragma once

#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Encoded test images: a width x height image whose left half is red and
// right half blue, at `alpha` (PNG) or opaque (JPEG, in RGB or in inks).
namespace encoded {

inline void paintHalves(cairo_t* cairo, int width, int height, double alpha)
{
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cairo, 1, 0, 0, alpha);
    cairo_rectangle(cairo, 0, 0, width / 2.0, height);
    cairo_fill(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 1, alpha);
    cairo_rectangle(cairo, width / 2.0, 0, width / 2.0, height);
    cairo_fill(cairo);
}

inline std::string png(int width, int height, double alpha = 1)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    paintHalves(cairo, width, height, alpha);
    cairo_destroy(cairo);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, [](void* target, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// How inks are stored: inverted (255 for no ink) under Adobe's marker, as
// Photoshop and cameras write them, or plainly without the marker.
enum class Inks { AdobeInverted, Plain };

struct JPEGLayout {
    J_COLOR_SPACE input; // JCS_RGB or JCS_CMYK
    J_COLOR_SPACE stored; // what the file holds: the input, or YCCK from CMYK
    Inks inks;
};

inline std::string jpeg(int width, int height, JPEGLayout layout = { JCS_RGB, JCS_RGB, Inks::Plain })
{
    const int components = layout.input == JCS_CMYK ? 4 : 3;
    const unsigned char none = layout.inks == Inks::AdobeInverted ? 255 : 0;
    const unsigned char full = 255 - none;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool red = x < width / 2;
            unsigned char* pixel = &pixels[(static_cast<size_t>(y) * width + x) * components];
            if (components == 3) {
                pixel[0] = red ? 255 : 0;
                pixel[1] = 0;
                pixel[2] = red ? 0 : 255;
            } else {
                // Red is magenta and yellow; blue is cyan and magenta.
                pixel[0] = red ? none : full;
                pixel[1] = full;
                pixel[2] = red ? full : none;
                pixel[3] = none;
            }
        }
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = layout.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, layout.stored);
    info.write_Adobe_marker = layout.inks == Inks::AdobeInverted;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[static_cast<size_t>(info.next_scanline) * width * components];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return bytes;
}

} // namespace encoded
