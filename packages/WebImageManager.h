#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The image loading package: loads a picture by URL off the main thread.
// Kept small: no cache, no retries, no progressive decoding.
enum class WebImageOptions { Default };

enum class WebImageCacheType { None, Disk, Memory };

// Received and expected bytes; never called by this stand-in, which loads
// each picture in one piece.
using WebImageProgress = std::function<void(int64_t receivedSize, int64_t expectedSize, const std::shared_ptr<NSURL>& targetURL)>;
// The image (null when none could be made), the data it was made from, the
// error (empty on success), where it came from, whether loading is over (it
// always is), and the URL asked for.
using WebImageCompletion = std::function<void(std::shared_ptr<UIImage> image, const std::string& data, const std::string& error,
    WebImageCacheType cacheType, bool finished, const std::shared_ptr<NSURL>& imageURL)>;

class NSURLSessionDataTask;

// A load under way. cancel() ends its transfer at once, so that a load nobody
// waits for any more holds no transfer slot: the completion then comes with
// no image and the error "cancelled". A data URL or a null URL has no
// transfer; cancelling its load changes nothing. Any thread.
class WebImageOperation {
public:
    explicit WebImageOperation(std::shared_ptr<NSURLSessionDataTask> task);
    void cancel();

private:
    const std::shared_ptr<NSURLSessionDataTask> m_task;
};

// Loads file, data, https and (from this machine only) http URLs: files only
// when they are regular files, and nothing over the settings' image caps
// (Settings::imageMaximumBytes, imageMaximumPixels). PNG and JPEG pictures
// are decoded (ImageDecoder); other formats give no image. The completion is
// called exactly once, on the shared pool, never on the main thread, also
// for a null URL and for a cancelled load. Any thread.
class WebImageManager {
public:
    static WebImageManager& sharedManager();

    // Null when there is no completion to call.
    std::shared_ptr<WebImageOperation> loadImageWithURL(std::shared_ptr<NSURL> url, WebImageOptions options, WebImageProgress progress, WebImageCompletion completion);
};
