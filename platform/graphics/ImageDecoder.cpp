#include "platform/graphics/ImageDecoder.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Cairo's own limit on an image surface's sides.
constexpr size_t kMaximumSide = 32767;

bool fits(size_t width, size_t height, size_t maximumPixels)
{
    return width > 0 && height > 0 && width <= kMaximumSide && height <= kMaximumSide && width * height <= maximumPixels;
}

bool startsWith(std::string_view bytes, std::string_view signature)
{
    return bytes.substr(0, signature.size()) == signature;
}

std::shared_ptr<CGImage> finish(cairo_surface_t* surface)
{
    cairo_surface_mark_dirty(surface);
    auto image = CGImage::create(surface);
    cairo_surface_destroy(surface);
    return image;
}

// Cairo's pixels carry premultiplied alpha; libpng hands out straight alpha.
void premultiply(cairo_surface_t* surface)
{
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 255)
                continue;
            auto scaled = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
            row[x] = (alpha << 24) | (scaled((pixel >> 16) & 0xff) << 16) | (scaled((pixel >> 8) & 0xff) << 8) | scaled(pixel & 0xff);
        }
    }
}

std::shared_ptr<CGImage> decodePNG(std::string_view bytes, size_t maximumPixels)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return nullptr;
    if (!fits(png.width, png.height, maximumPixels)) {
        png_image_free(&png);
        return nullptr;
    }
    png.format = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(png.width), static_cast<int>(png.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        png_image_free(&png);
        return nullptr;
    }
    cairo_surface_flush(surface);
    // The row stride counts components, which are bytes at eight bits each.
    const png_int_32 rowStride = cairo_image_surface_get_stride(surface);
    if (!png_image_finish_read(&png, nullptr, cairo_image_surface_get_data(surface), rowStride, nullptr)) {
        png_image_free(&png);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    premultiply(surface);
    return finish(surface);
}

struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void leaveJPEG(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->jump, 1);
}

// Warnings (level -1) mark damaged data, such as a file cut short, which
// libjpeg would otherwise fill in with grey; trace messages are dropped.
void noteJPEGMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<JPEGErrors*>(info->err)->damaged = true;
}

bool isInk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// libjpeg hands out CMYK (YCCK comes out as CMYK too) four bytes a pixel, in
// place in Cairo's row; each becomes an opaque RGB pixel. Files with Adobe's
// marker (Photoshop, cameras and print tools write it) store the inks
// inverted, 255 meaning none; those without store them plainly.
void convertInkRow(unsigned char* row, JDIMENSION width, bool inverted)
{
    auto* pixels = reinterpret_cast<uint32_t*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned char* ink = row + static_cast<size_t>(x) * 4;
        auto left = [&](int index) { return static_cast<uint32_t>(inverted ? ink[index] : 255 - ink[index]); };
        const uint32_t black = left(3);
        auto channel = [&](int index) { return (left(index) * black + 127) / 255; };
        pixels[x] = 0xff000000u | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    }
}

// Only C objects live in this frame, so leaving it by longjmp skips no destructor.
cairo_surface_t* decodeJPEGSurface(const unsigned char* data, size_t size, size_t maximumPixels)
{
    jpeg_decompress_struct info {};
    JPEGErrors errors {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJPEG;
    errors.manager.emit_message = noteJPEGMessage;
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!fits(info.image_width, info.image_height, maximumPixels)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Opaque pixels straight in Cairo's byte order: nothing to premultiply.
    // libjpeg turns no inks into RGB, so those are converted row by row.
    const bool ink = isInk(info.jpeg_color_space);
    info.out_color_space = ink ? JCS_CMYK : kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        leaveJPEG(reinterpret_cast<j_common_ptr>(&info));
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<ptrdiff_t>(info.output_scanline) * stride;
        if (jpeg_read_scanlines(&info, &row, 1) == 1 && ink)
            convertInkRow(row, info.output_width, info.saw_Adobe_marker);
    }
    if (errors.damaged)
        leaveJPEG(reinterpret_cast<j_common_ptr>(&info));
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return surface;
}

} // namespace

std::shared_ptr<CGImage> ImageDecoder::decode(std::string_view bytes, size_t maximumPixels)
{
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"))
        return decodePNG(bytes, maximumPixels);
    if (startsWith(bytes, "\xff\xd8\xff")) {
        cairo_surface_t* surface = decodeJPEGSurface(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maximumPixels);
        return surface ? finish(surface) : nullptr;
    }
    return nullptr;
}
