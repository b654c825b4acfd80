// Settings files and VORN_* environment values.

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/Settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Every key of the settings file, as the README lists them.
constexpr const char* kKeys[] = { "attribution_token", "product_web_site", "app_store_id", "support_email", "bundle_url",
    "device_identification_endpoint", "screen_width", "screen_height", "screen_scale", "appearance", "safe_area_inset_top",
    "safe_area_inset_bottom", "keyboard_height", "os_version", "supports_alternate_icons", "has_haptics", "has_gyroscope", "is_pad",
    "asset_catalog_folder", "has_private_icon_setter", "text_size_multiplier", "location_accuracy", "alternate_icon_names",
    "installed_url_schemes", "store_review_prompt_delay", "social_compose_services", "rounded_system_font_family",
    "image_maximum_bytes", "image_maximum_pixels", "social_login_scheme", "second_social_login_scheme" };

bool isLength(double value) { return std::isfinite(value) && value >= 0; }

// What the readers of the settings rely on, whatever the file said.
void checkReadable(const Settings& settings)
{
    // A settings file can hold any text, so each number must still come out finite.
    for (double number : { settings.screenWidth, settings.screenHeight, settings.screenScale, settings.textSizeMultiplier,
             settings.imageMaximumBytes, settings.imageMaximumPixels })
        fuzzCheck(std::isfinite(number), "number settings are finite");
    for (double length : { settings.safeAreaInsetTop, settings.safeAreaInsetBottom, settings.keyboardHeight })
        fuzzCheck(isLength(length), "length settings are finite and not negative");
    // The delay passes only when it is zero or more. A NaN fails this comparison as well.
    fuzzCheck(settings.storeReviewPromptDelay >= 0, "the store review prompt delay is not negative, or never");
    // osVersion may hold any text from the file, yet parsing it must give no negative part.
    const auto version = OperatingSystemVersion::parse(settings.osVersion);
    fuzzCheck(version.majorVersion >= 0 && version.minorVersion >= 0 && version.patchVersion >= 0, "OS version parts are not negative");
}

// Maps a file key to its environment variable: "screen_scale" becomes "VORN_SCREEN_SCALE".
std::string environmentName(const std::string& key)
{
    std::string name = "VORN_";
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The text's first line as the value of every VORN_* variable at once.
void checkEnvironment(const std::string& text)
{
    // The value ends at the first newline or NUL. The two-character std::string keeps the NUL in
    // the search set, where a plain C-string literal would end before it.
    const std::string value = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
    for (const char* key : kKeys)
        setenv(environmentName(key).c_str(), value.c_str(), 1);
    Settings settings;
    // A new Settings reads only these environment values. All the variables are then removed, so
    // later inputs never see them.
    settings.applyEnvironment();
    checkReadable(settings);
    for (const char* key : kKeys)
        unsetenv(environmentName(key).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(fuzzText(data, size));
    Settings settings;
    // The same text is read once as a whole settings file, and its first line is then read as
    // environment values.
    settings.applyText(text);
    checkReadable(settings);
    checkEnvironment(text);
    return 0;
}
