/*
 * Implements the BottomSheetAlert module. Each show call creates a fresh presenter on the main
 * queue, which keeps itself alive through m_strongSelf and owns its own alert window. A SheetState
 * shared per environment records the last shown sheet and at most one presenter waiting for that
 * sheet to leave. When a previous sheet can be dismissed, this presenter's build runs after it
 * goes; otherwise it runs at once. Building presents an action sheet whose buttons answer their
 * index. The sheet's dismiss hook, which its destructor also runs if still set, releases the
 * presenter and its window.
 */
#include "alerts/BottomSheetAlert.h"

#include "framework/ColorConverter.h"
#include "framework/Converters.h"
#include "framework/ImageConverter.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIGraphicsImageRenderer.h"
#include "platform/uikit/UIScreen.h"

#include <utility>

VORN_EXPORT_MODULE(BottomSheetAlert);

namespace {

// The widest an icon may be. Wider icons are scaled down to this width by narrowed.
constexpr double kIconWidth = 20;

struct SheetState {
    std::weak_ptr<AppAlertController> lastShownSheet;
    // The request waiting for the previous sheet to leave, if any.
    std::weak_ptr<BottomSheetAlertPresenter> waitingPresenter;
};

SheetState& sheetState()
{
    // One SheetState per current environment, so all presenters there share the last sheet and the
    // waiting request.
    return Environment::current().shared<SheetState>();
}

// The "text" of a dictionary value; none for any other form.
std::optional<std::string> text(const Value& value)
{
    // Only a dictionary with a string "text" gives a title or message. A bare string gives none.
    if (!value.isDictionary() || !value["text"].isString())
        return std::nullopt;
    return value["text"].asString();
}

bool leftAligned(const Value::Dictionary& button)
{
    const Value& appearance = optionEntry(button, "appearance");
    // Without an appearance dictionary the button keeps the default alignment. With one, anything
    // but the exact string "center", including a missing textAlign, aligns left.
    if (!appearance.isDictionary())
        return false;
    const Value& textAlign = appearance["textAlign"];
    return !textAlign.isString() || textAlign.asString() != "center";
}

std::shared_ptr<UIImage> iconImage(const Value& icon)
{
    if (!icon.isDictionary() || !icon["icon"].isString() || !icon["type"].isString())
        return nullptr;
    const std::string& name = icon["icon"].asString();
    const std::string& type = icon["type"].asString();
    // "asset" loads a named image and "drawable" goes through ImageConverter as a packager asset
    // URI. Any other type gives no icon.
    if (type == "asset")
        return UIImage::imageNamed(name);
    if (type == "drawable")
        return ImageConverter::image(Value::Dictionary { { "__packager_asset", true }, { "uri", name } });
    return nullptr;
}

std::shared_ptr<UIImage> narrowed(const std::shared_ptr<UIImage>& image)
{
    // A null image, or one no wider than the limit, is returned as it is.
    if (!image || image->size().width <= kIconWidth)
        return image;
    // Keeps the aspect ratio: a 40×30 image becomes 20×15, drawn at scale 3 on a non-opaque
    // canvas.
    const CGSize size = CGSizeMake(kIconWidth, kIconWidth / image->size().width * image->size().height);
    UIGraphicsImageRendererFormat format;
    format.scale = 3.0;
    format.opaque = CGContext::Opaque::No;
    format.preferredRange = UIGraphicsImageRendererFormatRange::Standard;
    return UIGraphicsImageRenderer(size, format).imageWithActions([&](UIGraphicsImageRendererContext&) {
        image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    });
}

} // namespace

std::shared_ptr<AppAlertController> AppAlertController::create(std::optional<std::string> title, std::optional<std::string> message)
{
    assertMainThread("AppAlertController::create");
    return adopt(new AppAlertController(std::move(title), std::move(message), UIAlertControllerStyle::ActionSheet));
}

AppAlertController::~AppAlertController()
{
    // Exchanged out first so the hook runs at most once, even if it was already taken out earlier.
    if (auto onDismiss = std::exchange(m_onDismiss, nullptr))
        onDismiss();
    Console::writeLine("\"deinit AppAlertController\"");
}

std::shared_ptr<BottomSheetAlertPresenter> BottomSheetAlertPresenter::create()
{
    return std::shared_ptr<BottomSheetAlertPresenter>(new BottomSheetAlertPresenter);
}

BottomSheetAlertPresenter::~BottomSheetAlertPresenter()
{
    Console::writeLine("\"deinit presenter\"");
}

std::shared_ptr<AppAlertController> BottomSheetAlertPresenter::lastShownSheet()
{
    assertMainThread("BottomSheetAlertPresenter::lastShownSheet");
    return sheetState().lastShownSheet.lock();
}

void BottomSheetAlertPresenter::release()
{
    // Resetting m_strongSelf may drop the last owning reference. This local keeps the object alive
    // until the function returns.
    auto self = shared_from_this(); // released on return, after its window
    m_alertWindow.reset();
    m_strongSelf.reset();
}

void BottomSheetAlertPresenter::openActionSheet(const Value::Dictionary& options, const ResponseCallback& completion)
{
    assertMainThread("BottomSheetAlertPresenter::openActionSheet");
    // Keeps the presenter alive after the pointer from create in show goes away, until release.
    m_strongSelf = shared_from_this();
    prepareWindow();

    // A string theme overrides the screen's style: "dark" gives dark and any other string gives
    // light.
    bool dark = UIScreen::mainScreen()->traitCollection().userInterfaceStyle == UIUserInterfaceStyle::Dark;
    if (const Value& theme = optionEntry(options, "theme"); theme.isString())
        dark = theme.asString() == "dark";

    auto& state = sheetState();
    // Only the newest request waits. An older waiting presenter is released, and its weakly bound
    // build then does nothing.
    if (auto replaced = state.waitingPresenter.lock())
        replaced->release();
    auto build = weakBind(shared_from_this(), &BottomSheetAlertPresenter::buildAndPresent, options, completion, dark);
    auto previous = state.lastShownSheet.lock();
    // If the previous sheet takes the build to run once it has left, this presenter is recorded as
    // waiting and stops here.
    if (previous && previous->dismissWhenPossible(build)) {
        state.waitingPresenter = shared_from_this();
        return;
    }
    build();
}

void BottomSheetAlertPresenter::prepareWindow()
{
    // Once per presenter, so a deferred build reuses the window made when the request came in.
    if (m_alertWindow)
        return;
    m_alertWindow = makeAlertWindow();
    m_alertWindow->makeKeyAndVisible();
}

void BottomSheetAlertPresenter::buildAndPresent(const Value::Dictionary& options, const ResponseCallback& completion, bool dark)
{
    assertMainThread("BottomSheetAlertPresenter::buildAndPresent");
    auto& state = sheetState();
    // Clears the waiting slot only if it still names this presenter, not a newer one.
    if (state.waitingPresenter.lock().get() == this)
        state.waitingPresenter.reset();
    state.lastShownSheet.reset();

    auto sheet = AppAlertController::create(text(optionEntry(options, "title")), text(optionEntry(options, "message")));
    sheet->view()->setTintColor(ColorConverter::color(optionEntry(options, "iosTintColor")));

    const auto buttons = leadingDictionaries(optionEntry(options, "buttons"));
    if (!buttons || buttons->empty()) {
        // Without buttons nothing is shown and the callback is never called. The presenter and its
        // window are let go.
        release();
        return;
    }
    AlertActionStyles styles;
    for (size_t index = 0; index < buttons->size(); ++index) {
        const auto& button = (*buttons)[index];
        const Value& title = optionEntry(button, "text");
        auto action = UIAlertAction::create(title.isString() ? std::optional(title.asString()) : std::nullopt, styles.next(optionEntry(button, "style")),
            [completion, index](UIAlertAction&) { completion({ Value(static_cast<double>(index)) }); });
        if (leftAligned(button))
            action->setValue(kCAAlignmentLeft, "titleTextAlignment");
        if (auto image = narrowed(iconImage(optionEntry(button, "icon"))))
            action->setValue(image, "image");
        sheet->addAction(action);
        state.lastShownSheet = sheet;
    }

    auto root = m_alertWindow ? m_alertWindow->rootViewController() : nullptr;
    if (!root)
        return;
    sheet->setOverrideUserInterfaceStyle(dark ? UIUserInterfaceStyle::Dark : UIUserInterfaceStyle::Light);
    if (auto popover = sheet->popoverPresentationController()) {
        auto view = root->view();
        popover->setSourceView(view);
        // A zero-size rect at the centre of the root view with no arrow directions, used where the
        // sheet shows as a popover.
        popover->setSourceRect(CGRectMake(CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds()), 0, 0));
        popover->setPermittedArrowDirections(0);
    }
    root->presentViewController(sheet, true);
    // The presenter is captured weakly so the sheet does not keep it alive. Its release is what
    // drops the window.
    sheet->setOnDismiss([weakPresenter = weak_from_this()] {
        Console::writeLine("\"didDismiss\"");
        // A newer sheet may already be the last shown: only a reference to this one, now gone, is emptied.
        auto& last = sheetState().lastShownSheet;
        if (last.expired())
            last.reset();
        if (auto presenter = weakPresenter.lock())
            presenter->release();
    });
}

BottomSheetAlert::BottomSheetAlert()
{
    exportMethod("show:callback:", &BottomSheetAlert::show);
}

void BottomSheetAlert::show(Value::Dictionary options, ResponseCallback callback)
{
    // Options and callback are moved into the main-queue block. Each call builds its own
    // presenter, which stays alive through m_strongSelf.
    DispatchQueue::main()->async([options = std::move(options), callback = std::move(callback)] {
        BottomSheetAlertPresenter::create()->openActionSheet(options, callback);
    });
}
