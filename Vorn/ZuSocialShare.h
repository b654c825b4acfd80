#pragma once

#include "framework/NativeModule.h"
#include "framework/ResponseCallback.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <memory>
#include <string>

// The "ZuSocialShare" module: shares a link, an image and a text through the
// system's compose sheet for Facebook or Twitter and answers once with
// ["success"], ["cancelled"] or ["not_available"] (a sheet ending any other
// way answers nothing). Everything runs on the main queue.
//
// Options: "link" and "text" go through the string converter; "image" names
// an image of the asset catalogue (a plain name; anything but a string names
// none), and blocks "imagelink", an http or https URL whose data are loaded
// while the main queue waits (kImageLoadTimeout on the host clock, at most
// kMaximumImageBytes, decoded within UIImage's pixel cap). A null value is an
// absent key; an item that cannot be made is not attached.
//
// "not_available" also answers when the device gives no sheet although the
// service's app is installed, and when the sheet cannot be presented: no
// root controller in a window, or one already presenting (an earlier share).
class ZuSocialShare : public NativeModule {
public:
    static constexpr double kImageLoadTimeout = 10;
    static constexpr size_t kMaximumImageBytes = size_t(20) << 20;

    ZuSocialShare();

    std::shared_ptr<DispatchQueue> methodQueue() override;

    void shareOnFacebook(Value::Dictionary options, ResponseCallback callback);
    void tweet(Value::Dictionary options, ResponseCallback callback);

private:
    void shareIfInstalled(const std::string& scheme, const std::string& serviceType, const Value::Dictionary& options, const ResponseCallback& callback);
    void share(const std::string& serviceType, const Value::Dictionary& options, const ResponseCallback& callback);
};
