/*
 * Alert action with its title, style and handler fixed at creation, and two key-value settings: a
 * title alignment given by name and an image. Any other key, or an unknown alignment name, goes to
 * fatal with a message in the form of an unknown-key exception. performHandler runs the handler on
 * the main thread and keeps the action alive for the call.
 */
#include "platform/uikit/UIAlertAction.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kTitleTextAlignmentKey = "titleTextAlignment";
constexpr const char* kImageKey = "image";

} // namespace

std::shared_ptr<UIAlertAction> UIAlertAction::create(std::optional<std::string> title, UIAlertActionStyle style, Handler handler)
{
    assertMainThread("UIAlertAction::create");
    // Raw new is needed because the constructor is private.
    return std::shared_ptr<UIAlertAction>(new UIAlertAction(std::move(title), style, std::move(handler)));
}

UIAlertAction::UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler)
    : m_title(std::move(title))
    , m_style(style)
    , m_handler(std::move(handler))
{
}

void UIAlertAction::failKey(const std::string& key)
{
    fatal("*** Terminating app due to uncaught exception 'NSUnknownKeyException', reason: '[<UIAlertAction> setValue:forUndefinedKey:]: "
          "this class is not key value coding-compliant for the key "
        + key + " with a value of this kind.'");
}

void UIAlertAction::setValue(const std::string& value, const std::string& key)
{
    assertMainThread("UIAlertAction::setValue");
    static constexpr std::array<std::pair<std::string_view, CATextLayer::AlignmentMode>, 4> kAlignments { {
        { kCAAlignmentNatural, CATextLayer::AlignmentMode::Natural },
        { kCAAlignmentLeft, CATextLayer::AlignmentMode::Left },
        { kCAAlignmentRight, CATextLayer::AlignmentMode::Right },
        { kCAAlignmentCenter, CATextLayer::AlignmentMode::Center },
    } };
    // The key is checked before the value, so a wrong key is reported even when the value is a
    // valid alignment name.
    if (key != kTitleTextAlignmentKey)
        failKey(key);
    for (const auto& [name, mode] : kAlignments) {
        if (value == name) {
            m_titleTextAlignment = mode;
            return;
        }
    }
    // An alignment name outside the four listed is reported as the key failing.
    failKey(key);
}

void UIAlertAction::setValue(std::shared_ptr<UIImage> value, const std::string& key)
{
    assertMainThread("UIAlertAction::setValue");
    if (key != kImageKey)
        failKey(key);
    // Any image, null included, is stored without a check.
    m_image = std::move(value);
}

void UIAlertAction::performHandler()
{
    assertMainThread("UIAlertAction::performHandler");
    auto self = shared_from_this(); // the handler may drop the alert that holds this action
    // An action created without a handler does nothing when performed.
    if (m_handler)
        m_handler(*this);
}
