#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* SLServiceTypeFacebook = "com.apple.social.facebook";
inline constexpr const char* SLServiceTypeTwitter = "com.apple.social.twitter";

// Values other than these two can reach a completion handler too.
enum class SLComposeViewControllerResult : long { Cancelled = 0, Done = 1 };

// The system's compose sheet for posting to a social service. The device
// offers a sheet for the services in Settings::socialComposeServices ("facebook"
// for SLServiceTypeFacebook, "twitter" for SLServiceTypeTwitter). The user
// ends it (simulateResult): the sheet calls its completion handler with the
// result and dismisses itself. Main thread only.
class SLComposeViewController : public UIViewController {
public:
    using CompletionHandler = std::function<void(SLComposeViewControllerResult result)>;

    static bool isAvailableForServiceType(const std::string& serviceType);
    // Null when the device offers no sheet for the service.
    static std::shared_ptr<SLComposeViewController> composeViewControllerForServiceType(const std::string& serviceType);

    std::string className() const override { return "SLComposeViewController"; }
    const std::string& serviceType() const { return m_serviceType; }

    // Each attaches its item and says whether it did; null attaches nothing.
    bool addURL(const std::shared_ptr<NSURL>& url);
    bool addImage(const std::shared_ptr<UIImage>& image);
    bool setInitialText(const std::string& text);

    const std::vector<std::shared_ptr<NSURL>>& URLs() const { return m_URLs; }
    const std::vector<std::shared_ptr<UIImage>>& images() const { return m_images; }
    const std::string& initialText() const { return m_initialText; }

    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = std::move(handler); }

    // The user posts (Done), cancels, or the sheet ends some other way. A
    // sheet ends once: later results are ignored.
    void simulateResult(SLComposeViewControllerResult result);

    // A dimmed screen under a card with the service's name, the text, the
    // first link and the first image, drawn as the sheet appears.
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    explicit SLComposeViewController(std::string serviceType);

    void buildCard();

    std::string m_serviceType;
    std::vector<std::shared_ptr<NSURL>> m_URLs;
    std::vector<std::shared_ptr<UIImage>> m_images;
    std::string m_initialText;
    CompletionHandler m_completionHandler;
    bool m_ended = false;
    std::shared_ptr<UIView> m_card;
};
