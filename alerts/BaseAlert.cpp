/*
 * Implements the BaseAlert module. alertWithArgs queues showAlert on the main queue, tagged with
 * the current invalidation count. invalidate raises that count and dismisses the alert on screen,
 * so an alert queued earlier is dropped when its turn comes. showAlert replaces any previous alert
 * and builds a controller from title, message, theme, buttons and, for prompts, text fields. Each
 * button's handler answers the callback with the button's id, plus the field texts keyed by id for
 * prompts, and then hides the alert's own window.
 */
#include "alerts/BaseAlert.h"

#include "framework/Converters.h"
#include "framework/ModuleRegistry.h"
#include "framework/Utilities.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"

#include <utility>

VORN_EXPORT_MODULE(BaseAlertManager);

namespace {

std::optional<std::string> stringEntry(const Value::Dictionary& dictionary, const std::string& key)
{
    return Converters::string(optionEntry(dictionary, key));
}

std::vector<Value::Dictionary> dictionariesEntry(const Value::Dictionary& dictionary, const std::string& key)
{
    // A missing entry, or one that does not convert to dictionaries, gives an empty list, so no
    // buttons or fields are added.
    return leadingDictionaries(optionEntry(dictionary, key)).value_or(std::vector<Value::Dictionary> {});
}

// An id read as a string; an empty one is no id, as it would match every
// text field that has none.
std::optional<std::string> identifier(const Value::Dictionary& dictionary)
{
    auto id = stringEntry(dictionary, "id");
    return id && !id->empty() ? id : std::nullopt;
}

UIUserInterfaceStyle interfaceStyle(const std::optional<std::string>& theme)
{
    // Only the exact strings "light" and "dark" choose a style. Any other value, or none, leaves
    // it to the system.
    if (theme == "light")
        return UIUserInterfaceStyle::Light;
    if (theme == "dark")
        return UIUserInterfaceStyle::Dark;
    return UIUserInterfaceStyle::Unspecified;
}

Value::Dictionary fieldTexts(const std::vector<Value::Dictionary>& fields, const BaseAlertController* alert)
{
    Value::Dictionary texts;
    // The handler holds the alert weakly. Once it is gone, a prompt answers with an empty
    // dictionary.
    if (!alert)
        return texts;
    for (const auto& field : fields) {
        const auto id = identifier(field);
        if (!id)
            continue;
        // Every text field is checked against each id. If two fields share an id, the text of the
        // later matching text field overwrites the earlier one under that key.
        for (const auto& textField : alert->textFields())
            if (textField->accessibilityIdentifier() == *id)
                texts[*id] = textField->text();
    }
    return texts;
}

} // namespace

std::shared_ptr<BaseAlertController> BaseAlertController::create(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
{
    assertMainThread("BaseAlertController::create");
    return adopt(new BaseAlertController(std::move(title), std::move(message), style));
}

std::shared_ptr<UIWindow> BaseAlertController::alertWindow()
{
    // Made lazily and kept until hide, so show and later calls reuse one window.
    if (!m_alertWindow)
        m_alertWindow = makeAlertWindow();
    return m_alertWindow;
}

void BaseAlertController::show(bool animated, std::function<void()> completion)
{
    auto window = alertWindow();
    // The window must be key and visible before its root can present the alert.
    window->makeKeyAndVisible();
    window->rootViewController()->presentViewController(self(), animated, std::move(completion));
}

void BaseAlertController::hide()
{
    // Taking the window out of the member first makes a second hide return early. The window is
    // let go when the local goes out of scope.
    auto window = std::exchange(m_alertWindow, nullptr);
    if (!window)
        return;
    window->setHidden(true);
    window->setWindowScene(nullptr);
}

BaseAlertManager::BaseAlertManager()
{
    exportMethod("alertWithArgs:callback:", &BaseAlertManager::alertWithArgs);
    exportMethod("dismissTopPresented", &BaseAlertManager::dismissTopPresented);
}

std::shared_ptr<DispatchQueue> BaseAlertManager::methodQueue()
{
    return DispatchQueue::main();
}

void BaseAlertManager::invalidate()
{
    assertMainThread("BaseAlertManager::invalidate");
    // The count is raised before dismissing, so any alertWithArgs turn already queued sees a newer
    // count and skips its alert.
    ++m_invalidations;
    dismissPresentedAlert();
}

void BaseAlertManager::dismissPresentedAlert()
{
    if (auto alert = m_presentedAlert.lock())
        alert->dismissWhenPossible(nullptr);
    // Reset even when the alert was already gone, so no stale reference stays.
    m_presentedAlert.reset();
}

void BaseAlertManager::alertWithArgs(Value::Dictionary args, ResponseCallback callback)
{
    auto self = std::static_pointer_cast<BaseAlertManager>(shared_from_this());
    // queuedAfter records the count at call time. For example, a call made at count 3 followed by
    // an invalidation to 4 finds 4 ≠ 3 on its turn, and the alert is not shown.
    DispatchQueue::main()->async(weakBind(self, [args = std::move(args), callback, queuedAfter = m_invalidations](BaseAlertManager& module) {
        if (module.m_invalidations == queuedAfter)
            module.showAlert(args, callback);
    }));
}

void BaseAlertManager::dismissTopPresented()
{
    // On the main thread invalidate runs directly, which avoids a sync onto the queue the caller
    // is already on.
    if (isMainThread()) {
        invalidate();
        return;
    }
    auto self = std::static_pointer_cast<BaseAlertManager>(shared_from_this());
    DispatchQueue::main()->sync([self] { self->invalidate(); });
}

void BaseAlertManager::showAlert(const Value::Dictionary& args, const ResponseCallback& callback)
{
    // The previous alert is dismissed even when this request turns out to be invalid below.
    dismissPresentedAlert();

    const auto title = stringEntry(args, "title");
    const auto type = stringEntry(args, "type");
    const auto message = stringEntry(args, "message");
    const auto theme = stringEntry(args, "theme");
    const auto buttons = dictionariesEntry(args, "buttons");
    // One list for every button's handler: a copy each would cost buttons × fields.
    const auto fields = std::make_shared<const std::vector<Value::Dictionary>>(dictionariesEntry(args, "fields"));

    if (!title && !message) {
        // Returns without calling the callback, so the script gets no answer for an alert with
        // neither title nor message.
        VORN_LOG_ERROR("Must specify either an alert title, or message, or both");
        return;
    }

    // Only the title is set here. The message is set once the text fields have been added.
    auto alert = BaseAlertController::create(title, std::nullopt, UIAlertControllerStyle::Alert);
    alert->setOverrideUserInterfaceStyle(interfaceStyle(theme));

    // Only the exact type "prompt" adds text fields and field texts. Otherwise fields are ignored
    // and the payload carries just the button id.
    const bool prompt = type == "prompt";
    if (prompt) {
        for (const auto& field : *fields) {
            alert->addTextFieldWithConfigurationHandler([&field](UITextField& textField) {
                // A missing security flag means plain entry. A missing id, default value or
                // placeholder becomes an empty string.
                textField.setSecureTextEntry(Converters::boolean(optionEntry(field, "security")).value_or(false));
                textField.setKeyboardType(Converters::keyboardType(optionEntry(field, "keyboardType")));
                textField.setAccessibilityIdentifier(identifier(field).value_or(""));
                textField.setText(stringEntry(field, "defaultValue").value_or(""));
                textField.setPlaceholder(stringEntry(field, "placeholder").value_or(""));
            });
        }
    }
    alert->setMessage(message);

    AlertActionStyles styles;
    const std::weak_ptr<BaseAlertController> weakAlert = alert;
    for (const auto& button : buttons) {
        const auto id = stringEntry(button, "id");
        // A button without a string id answers with null as its first element.
        const Value idValue = id ? Value(*id) : Value(nullptr);
        // The alert is captured weakly, so an action's handler does not keep its own alert alive.
        auto handler = [prompt, fields, idValue, callback, weakAlert](UIAlertAction&) {
            auto alert = weakAlert.lock();
            Value::Array payload { idValue };
            if (prompt)
                payload.emplace_back(fieldTexts(*fields, alert.get()));
            callback(std::move(payload));
            if (alert)
                alert->hide();
        };
        alert->addAction(UIAlertAction::create(stringEntry(button, "text"), styles.next(optionEntry(button, "style")), std::move(handler)));
    }

    // Recorded before show so a later showAlert or invalidate can dismiss this alert.
    m_presentedAlert = alert;
    alert->show(true, nullptr);
}
