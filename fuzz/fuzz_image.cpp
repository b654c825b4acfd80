// Image bytes (PNG, JPEG) from files, data URLs and downloads.

#include "fuzz/FuzzCheck.h"
#include "platform/graphics/ImageDecoder.h"

#include <algorithm>
#include <optional>

namespace {

// Small, so that each run decodes many images rather than a few large ones.
constexpr size_t kMaximumPixels = 512 * 512;

struct Size {
    size_t width;
    size_t height;
};

size_t bigEndian(std::string_view bytes, size_t offset, size_t length)
{
    size_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The size the header gives, read without the decoder: a PNG's IHDR chunk,
// or a JPEG's first start-of-frame segment.
std::optional<Size> headerSize(std::string_view bytes)
{
    if (bytes.starts_with("\x89PNG\r\n\x1a\n") && bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR")
        return Size { bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4) };
    if (!bytes.starts_with("\xff\xd8"))
        return std::nullopt;
    size_t offset = 2;
    while (offset + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) != 0xff)
            return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[offset + 1]);
        if (marker == 0xff) {
            ++offset;
            continue;
        }
        // TEM and the restart markers stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            offset += 2;
            continue;
        }
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame && offset + 9 <= bytes.size())
            return Size { bigEndian(bytes, offset + 7, 2), bigEndian(bytes, offset + 5, 2) };
        // libjpeg reads a length below 2 as an empty segment.
        offset += 2 + std::max<size_t>(bigEndian(bytes, offset + 2, 2), 2);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = fuzzText(data, size);
    auto image = ImageDecoder::decode(bytes, kMaximumPixels);
    if (!image)
        return 0;
    const auto header = headerSize(bytes);
    fuzzCheck(header && image->width() == header->width && image->height() == header->height, "an image has the size its header gives");
    fuzzCheck(image->width() * image->height() <= kMaximumPixels, "an image fits the pixel cap");
    return 0;
}
