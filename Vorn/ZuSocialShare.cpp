/*
 * Exports two bridge methods that share through the system compose sheet for Facebook or Twitter.
 * shareIfInstalled first checks that the service's URL scheme can be opened. share then builds a
 * sheet from the options and presents it from the app's root controller. Small helpers turn option
 * values into a URL, a named image or an image loaded from a URL. Every refusal answers
 * ["not_available"] at once. Otherwise the sheet's completion handler answers later, so the
 * callback outlives the call.
 */
#include "Vorn/ZuSocialShare.h"

#include "framework/Converters.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSData.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

VORN_EXPORT_MODULE(ZuSocialShare);

namespace {

// The single answer shared by every refusal: the scheme cannot be opened, no sheet is given, or
// there is no controller to present from.
const Value::Array kNotAvailable { Value("not_available") };

// Null values count as absent.
const Value* option(const Value::Dictionary& options, const std::string& key)
{
    // The returned pointer points into `options`, so it is valid only while that dictionary lives.
    // With {"link": null} it returns nullptr, and nothing is attached.
    auto found = options.find(key);
    if (found == options.end() || found->second.isNull())
        return nullptr;
    return &found->second;
}

std::shared_ptr<NSURL> urlOption(const Value* value)
{
    // A missing value or one the converter cannot turn into a string gives nullptr. So does text
    // that URLWithString rejects. The caller passes that null to addURL or linkedImage as it is.
    auto text = value ? Converters::string(*value) : std::nullopt;
    return text ? NSURL::URLWithString(*text) : nullptr;
}

std::shared_ptr<UIImage> namedImage(const Value& name)
{
    // Only a string names an image; a number or dictionary yields nullptr rather than an attempt
    // at conversion.
    return name.isString() ? UIImage::imageNamed(name.asString()) : nullptr;
}

std::shared_ptr<UIImage> linkedImage(const std::shared_ptr<NSURL>& url)
{
    if (!url)
        return nullptr;
    NSURLRequest request;
    request.URL = url;
    // Plain http is accepted, so both http and https image links can load.
    request.policy.plainHTTP = URLSchemePolicy::PlainHTTP::Accepted;
    // Bounded by the header's constants: 10 seconds, and 20 << 20 = 20,971,520 bytes.
    request.timeoutInterval = ZuSocialShare::kImageLoadTimeout;
    request.maximumBodySize = ZuSocialShare::kMaximumImageBytes;
    // The load is synchronous and blocks the main queue until the data arrive, fail or time out.
    auto data = NSData::dataWithContentsOfURL(std::move(request));
    return data ? UIImage::imageWithData(*data) : nullptr;
}

// The controller a sheet is presented from, when it can present one now.
std::shared_ptr<UIViewController> presenter()
{
    // Each link of delegate → window → root controller may be missing; any gap yields nullptr and
    // so a refusal.
    auto delegate = UIApplication::sharedApplication()->delegate();
    auto window = delegate ? delegate->window() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    // A root already presenting something, such as a sheet from an earlier share still on screen,
    // or one whose view is in no window, cannot present now.
    if (!root || root->presentedViewController() || !root->view()->window())
        return nullptr;
    return root;
}

} // namespace

ZuSocialShare::ZuSocialShare()
{
    // Each selector string maps the name JavaScript calls to a member taking the options and the
    // callback.
    exportMethod("shareOnFacebook:callback:", &ZuSocialShare::shareOnFacebook);
    exportMethod("tweet:callback:", &ZuSocialShare::tweet);
}

std::shared_ptr<DispatchQueue> ZuSocialShare::methodQueue()
{
    // Runs on the main queue, because presentation is UIKit work and shareIfInstalled asserts the
    // main thread.
    return DispatchQueue::main();
}

void ZuSocialShare::shareOnFacebook(Value::Dictionary options, ResponseCallback callback)
{
    shareIfInstalled("fb://", SLServiceTypeFacebook, options, callback);
}

void ZuSocialShare::tweet(Value::Dictionary options, ResponseCallback callback)
{
    shareIfInstalled("twitter://", SLServiceTypeTwitter, options, callback);
}

void ZuSocialShare::shareIfInstalled(const std::string& scheme, const std::string& serviceType, const Value::Dictionary& options, const ResponseCallback& callback)
{
    assertMainThread("ZuSocialShare::shareIfInstalled");
    auto url = NSURL::URLWithString(scheme);
    if (!url || !UIApplication::sharedApplication()->canOpenURL(*url)) {
        callback(kNotAvailable);
        return;
    }
    share(serviceType, options, callback);
}

void ZuSocialShare::share(const std::string& serviceType, const Value::Dictionary& options, const ResponseCallback& callback)
{
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(serviceType);
    // Checked before any image is loaded: nothing on the main queue can change it while the load waits.
    auto root = presenter();
    if (!sheet || !root) {
        callback(kNotAvailable);
        return;
    }
    // Items are attached before the sheet is presented.
    if (auto link = option(options, "link"))
        sheet->addURL(urlOption(link));
    // "image" wins over "imagelink". Even a non-string "image", which gives nullptr, stops
    // "imagelink" from loading.
    if (auto image = option(options, "image"))
        sheet->addImage(namedImage(*image));
    else if (auto imageLink = option(options, "imagelink"))
        sheet->addImage(linkedImage(urlOption(imageLink)));
    if (auto text = option(options, "text")) {
        // Text the converter rejects is skipped without any answer or error.
        if (auto converted = Converters::string(*text))
            sheet->setInitialText(*converted);
    }
    // The callback is captured by value so it survives after share returns. Results other than
    // Done and Cancelled send no answer.
    sheet->setCompletionHandler([callback](SLComposeViewControllerResult result) {
        if (result == SLComposeViewControllerResult::Done)
            callback({ Value("success") });
        else if (result == SLComposeViewControllerResult::Cancelled)
            callback({ Value("cancelled") });
    });
    // Presented with animation from the root controller that presenter() accepted above.
    root->presentViewController(sheet, true);
}
