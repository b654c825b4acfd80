/*
 * Fills Settings from text through one table that maps each key to a setter. applyText, applyFile,
 * applyEnvironment and set all go through that table, so a key added to it is accepted by each of
 * them. A setter writes its field only when the value parses, so a rejected value leaves the field
 * as it was.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Environment.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#ifndef VORN_SOURCE_DIR
// Without the build naming the source directory, the sample paths are relative to the working
// directory.
#define VORN_SOURCE_DIR "."
#endif

namespace {

std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Splits on commas, trimming each item and dropping empty ones: "a, ,b" gives a and b.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (auto trimmed = trim(item); !trimmed.empty())
            items.push_back(trimmed);
    return items;
}

// strtod also reads "nan", "inf" and numbers past the double range (as
// infinity); no setting means any of them.
bool parseNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod accepts an empty string with end at its terminator, so an empty string is checked
    // separately. Trailing text such as "12px" leaves end short of the terminator and is refused.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Only these six spellings are accepted, matched exactly and case-sensitively; out is untouched
// otherwise.
bool parseBool(const std::string& text, bool& out)
{
    if (text == "true" || text == "yes" || text == "1")
        out = true;
    else if (text == "false" || text == "no" || text == "0")
        out = false;
    else
        return false;
    return true;
}

using Setter = std::function<bool(Settings&, const std::string&)>;

// Text setters never fail: any value, including an empty one, is stored.
Setter text(std::string Settings::*field)
{
    return [field](Settings& s, const std::string& v) { s.*field = v; return true; };
}

Setter number(double Settings::*field)
{
    return [field](Settings& s, const std::string& v) { return parseNumber(v, s.*field); };
}

// A length in points: not negative.
Setter length(double Settings::*field)
{
    return [field](Settings& s, const std::string& v) {
        double value = 0;
        if (!parseNumber(v, value) || value < 0)
            return false;
        s.*field = value;
        return true;
    };
}

Setter flag(bool Settings::*field)
{
    return [field](Settings& s, const std::string& v) { return parseBool(v, s.*field); };
}

const std::map<std::string, Setter>& setters()
{
    // Built once on first use and then shared by every lookup; the map's key order is the order in
    // which applyEnvironment visits the keys.
    static const std::map<std::string, Setter> table = {
        { "app_name", text(&Settings::appName) },
        { "attribution_token", text(&Settings::attributionToken) },
        { "product_web_site", text(&Settings::productWebSite) },
        { "app_store_id", text(&Settings::appStoreId) },
        { "support_email", text(&Settings::supportEmail) },
        { "bundle_url", text(&Settings::bundleURL) },
        { "device_identification_endpoint", text(&Settings::deviceIdentificationEndpoint) },
        { "screen_width", number(&Settings::screenWidth) },
        { "screen_height", number(&Settings::screenHeight) },
        { "screen_scale", number(&Settings::screenScale) },
        { "appearance", text(&Settings::appearance) },
        { "safe_area_inset_top", length(&Settings::safeAreaInsetTop) },
        { "safe_area_inset_bottom", length(&Settings::safeAreaInsetBottom) },
        { "keyboard_height", length(&Settings::keyboardHeight) },
        { "os_version", text(&Settings::osVersion) },
        { "supports_alternate_icons", flag(&Settings::supportsAlternateIcons) },
        { "has_haptics", flag(&Settings::hasHaptics) },
        { "has_gyroscope", flag(&Settings::hasGyroscope) },
        { "is_pad", flag(&Settings::isPad) },
        { "asset_catalog_folder", text(&Settings::assetCatalogFolder) },
        { "has_private_icon_setter", flag(&Settings::hasPrivateIconSetter) },
        { "text_size_multiplier", number(&Settings::textSizeMultiplier) },
        { "location_accuracy", [](Settings& s, const std::string& v) {
             if (v != "full" && v != "reduced")
                 return false;
             // Only "full" and "reduced" are taken, and the field records whether the value is
             // "reduced".
             s.reducedLocationAccuracy = v == "reduced";
             return true;
         } },
        { "alternate_icon_names", [](Settings& s, const std::string& v) { s.alternateIconNames = splitList(v); return true; } },
        { "installed_url_schemes", [](Settings& s, const std::string& v) {
             auto items = splitList(v);
             // The list replaces the whole set rather than adding to it, and duplicates collapse.
             s.installedURLSchemes = { items.begin(), items.end() };
             return true;
         } },
        { "store_review_prompt_delay", [](Settings& s, const std::string& v) {
             // "never" is the only text form of infinity; parseNumber refuses "inf", so infinity
             // cannot come in as a number.
             if (v == "never") {
                 s.storeReviewPromptDelay = std::numeric_limits<double>::infinity();
                 return true;
             }
             double delay = 0;
             if (!parseNumber(v, delay) || delay < 0)
                 return false;
             s.storeReviewPromptDelay = delay;
             return true;
         } },
        { "social_compose_services", [](Settings& s, const std::string& v) {
             auto items = splitList(v);
             s.socialComposeServices = { items.begin(), items.end() };
             return true;
         } },
        { "rounded_system_font_family", text(&Settings::roundedSystemFontFamily) },
        { "image_maximum_bytes", number(&Settings::imageMaximumBytes) },
        { "image_maximum_pixels", number(&Settings::imageMaximumPixels) },
        { "social_login_scheme", text(&Settings::socialLoginScheme) },
        { "second_social_login_scheme", text(&Settings::secondSocialLoginScheme) },
    };
    return table;
}

} // namespace

Settings& Settings::shared()
{
    return Environment::current().settings();
}

bool Settings::set(const std::string& key, const std::string& value)
{
    auto found = setters().find(key);
    // An unknown key and a value its setter refuses both give false.
    return found != setters().end() && found->second(*this, value);
}

std::vector<std::string> Settings::applyText(const std::string& content)
{
    std::vector<std::string> rejected;
    std::stringstream stream(content);
    std::string line;
    while (std::getline(stream, line)) {
        // Everything from the first '#' is dropped, including a '#' inside a value.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto equals = line.find('=');
        const auto key = trim(line.substr(0, equals));
        if (equals == std::string::npos || !set(key, trim(line.substr(equals + 1))))
            rejected.push_back(key);
    }
    return rejected;
}

bool Settings::applyFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::stringstream content;
    content << file.rdbuf();
    // Rejected keys are not reported here; only an unreadable file gives false.
    applyText(content.str());
    return true;
}

void Settings::applyEnvironment()
{
    for (const auto& [key, setter] : setters()) {
        // The variable name is the prefix plus the key in upper case, so screen_width is read from
        // the prefix followed by SCREEN_WIDTH. A value the setter refuses is ignored.
        std::string name = "VORN_";
        for (char c : key)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (const char* value = std::getenv(name.c_str()))
            setter(*this, value);
    }
}

std::string Settings::sampleBundleURL()
{
    return std::string("file://") + VORN_SOURCE_DIR + "/examples/sample-bundle.js";
}

std::string Settings::assetCatalogPath() const
{
    return assetCatalogFolder.empty() ? std::string(VORN_SOURCE_DIR) + "/examples/assets" : assetCatalogFolder;
}
