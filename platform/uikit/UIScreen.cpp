/*
 * Hands out one screen object per current environment and reads its bounds, scale and light or
 * dark style from the shared settings on every call.
 */
#include "platform/uikit/UIScreen.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen()
{
    struct Main {
        std::shared_ptr<UIScreen> screen = std::make_shared<UIScreen>();
    };
    return Environment::current().shared<Main>().screen;
}

CGRect UIScreen::bounds() const
{
    const auto& settings = Settings::shared();
    return CGRectMake(0, 0, settings.screenWidth, settings.screenHeight);
}

double UIScreen::scale() const
{
    return Settings::shared().screenScale;
}

UITraitCollection UIScreen::traitCollection() const
{
    // Only an appearance of exactly "dark" gives Dark; any other value, the empty one included,
    // gives Light and never Unspecified.
    const bool dark = Settings::shared().appearance == "dark";
    return { dark ? UIUserInterfaceStyle::Dark : UIUserInterfaceStyle::Light };
}
