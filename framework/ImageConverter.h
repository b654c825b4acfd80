#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

#include <memory>
#include <string>

// Reads an image source from JavaScript into an image. Any thread; reads the
// file synchronously.
//
// A source is a URI string or a dictionary with a "uri" string and optional
// "width", "height" (points) and "scale". The URI is a file URL or an absolute
// path. A dictionary with "__packager_asset" true names an image packaged with
// the bundle instead: a relative path inside the "assets" folder beside the
// bundle file, ".png" added when the name has no extension; names that leave
// that folder ("..") are refused.
//
// The image's scale is "scale" when given; otherwise the pixel width over
// "width" (or height over "height"), so a 60-pixel file asked for at 20 points
// is a 3x image; otherwise 1. Only PNG and JPEG files on this machine are
// read (ImageDecoder): remote URLs, data URIs, missing files and other
// formats give null, as do sources of any other shape.
class ImageConverter {
public:
    static std::shared_ptr<UIImage> image(const Value& value);
    // The folder packaged images are read from: "assets" beside the current
    // bundle file. Empty when the bundle is not a local file.
    static std::string packagedAssetFolder();
};
