#include "platform/social/SLComposeViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"

#include <utility>

namespace {

constexpr std::string_view kServiceTypePrefix = "com.apple.social.";

} // namespace

bool SLComposeViewController::isAvailableForServiceType(const std::string& serviceType)
{
    assertMainThread("SLComposeViewController::isAvailableForServiceType");
    if (!serviceType.starts_with(kServiceTypePrefix))
        return false;
    return Settings::shared().socialComposeServices.contains(serviceType.substr(kServiceTypePrefix.size()));
}

std::shared_ptr<SLComposeViewController> SLComposeViewController::composeViewControllerForServiceType(const std::string& serviceType)
{
    if (!isAvailableForServiceType(serviceType))
        return nullptr;
    return adopt(new SLComposeViewController(serviceType));
}

SLComposeViewController::SLComposeViewController(std::string serviceType)
    : m_serviceType(std::move(serviceType))
{
}

bool SLComposeViewController::addURL(const std::shared_ptr<NSURL>& url)
{
    assertMainThread("SLComposeViewController::addURL");
    if (!url)
        return false;
    m_URLs.push_back(url);
    return true;
}

bool SLComposeViewController::addImage(const std::shared_ptr<UIImage>& image)
{
    assertMainThread("SLComposeViewController::addImage");
    if (!image)
        return false;
    m_images.push_back(image);
    return true;
}

bool SLComposeViewController::setInitialText(const std::string& text)
{
    assertMainThread("SLComposeViewController::setInitialText");
    m_initialText = text;
    return true;
}

void SLComposeViewController::simulateResult(SLComposeViewControllerResult result)
{
    assertMainThread("SLComposeViewController::simulateResult");
    if (std::exchange(m_ended, true))
        return;
    auto self = this->self(); // the handler or the dismissal may drop the last outside reference
    if (auto handler = std::exchange(m_completionHandler, nullptr))
        handler(result);
    dismissViewControllerAnimated(true);
}
