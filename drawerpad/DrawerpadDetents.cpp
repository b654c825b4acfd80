// Turning size entries into the sheet's detents.

#include "drawerpad/DrawerpadViewController.h"

#include "framework/Converters.h"
#include "platform/foundation/OperatingSystemVersion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>

namespace {

using Context = UISheetPresentationControllerDetentResolutionContext;

bool hasCustomDetents()
{
    // Custom detents need system version 16 or later. Older systems fall back to the system medium
    // and large detents.
    return OperatingSystemVersion::isAtLeast(16);
}

// The limit L: the cap when set and below the maximum value. A negative cap
// counts as 0.
double limit(const Context& context, std::optional<double> maxHeight)
{
    // Example with a maximum of 800: a cap of 500 gives 500, a cap of 900 gives 800, a cap of -20
    // gives 0, and no cap gives 800.
    const double maximum = context.maximumDetentValue();
    return maxHeight ? std::min(std::max(*maxHeight, 0.0), maximum) : maximum;
}

// The number a string starts with, as the platform's float reading of a
// string finds it (leading white space, a sign, digits, a fraction, an
// exponent); 0 when it starts with none.
float leadingFloat(const std::string& text)
{
    // from_chars accepts neither leading white space nor a '+' sign, so both are skipped by hand
    // before parsing.
    size_t start = text.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string::npos)
        return 0;
    const size_t digits = start + (text[start] == '+' || text[start] == '-' ? 1 : 0);
    // A digit or '.' must follow the optional sign. For example "-x" gives 0, while " +12.5abc"
    // gives 12.5 because parsing stops at the first character that does not fit.
    if (digits >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
        return 0;
    if (text[start] == '+')
        ++start;
    float value = 0;
    auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return text[start] == '-' ? -HUGE_VALF : HUGE_VALF;
    // Any other parse failure, such as a lone ".", reads as 0.
    return error == std::errc() ? value : 0;
}

// A custom detent that reports each height it resolves to, kept within what
// the sheet can show so that no negative or non-numeric height is reported.
std::shared_ptr<UISheetPresentationControllerDetent> reportingDetent(
    std::string identifier, std::function<double(const Context&)> height, const DrawerpadViewController::DetentResolved& detentResolved)
{
    return UISheetPresentationControllerDetent::customDetentWithIdentifier(identifier,
        [identifier, height = std::move(height), detentResolved](const Context& context) {
            const double raw = height(context);
            // NaN reports as 0. Anything else is clamped into 0 to the sheet's maximum, so a
            // negative number or value heights never leave that range.
            const double value = std::isnan(raw) ? 0 : std::clamp(raw, 0.0, context.maximumDetentValue());
            detentResolved(identifier, value);
            return value;
        });
}

} // namespace

std::string DrawerpadViewController::detentKey(const Value& size)
{
    // Numbers and strings use their string form and other values their JSON, so "50%" gives the
    // key "custom-50%".
    const std::string text = size.isNumber() || size.isString() ? *Converters::string(size) : size.toJSON();
    return "custom-" + text;
}

std::shared_ptr<UISheetPresentationControllerDetent> DrawerpadViewController::makeDetent(
    const Value& size, double contentHeight, std::optional<double> maxHeight, const DetentResolved& detentResolved)
{
    const std::string key = detentKey(size);
    // Every custom detent made below reports its resolved height under this one key.
    auto custom = [&](std::function<double(const Context&)> height) { return reportingDetent(key, std::move(height), detentResolved); };
    auto mediumFallback = [&] {
        // Reports half of the controller view's current height under the key, then uses the system
        // medium detent.
        detentResolved(key, view()->frame().size.height * 0.5);
        return Detent::mediumDetent();
    };

    if (size.isNumber()) {
        if (!hasCustomDetents())
            return mediumFallback();
        const double value = size.asNumber();
        // The number is bounded by the limit; with a maximum of 800 and a cap of 500, a value of
        // 600 resolves to 500. A negative value is raised to 0 by reportingDetent.
        return custom([value, maxHeight](const Context& context) { return std::min(value, limit(context, maxHeight)); });
    }
    if (!size.isString())
        return mediumFallback();

    const auto& text = size.asString();
    // The three names go to the SystemSize overload. "small" passes its own key and medium and
    // large pass the system identifiers; these keys are reported when custom detents are
    // unavailable.
    if (text == "small")
        return makeDetent(SystemSize::Small, maxHeight, detentResolved, "small");
    if (text == "medium")
        return makeDetent(SystemSize::Medium, maxHeight, detentResolved, UISheetPresentationControllerDetentIdentifierMedium);
    if (text == "large")
        return makeDetent(SystemSize::Large, maxHeight, detentResolved, UISheetPresentationControllerDetentIdentifierLarge);
    // This comes after the named sizes because medium and large still work without custom detents.
    if (!hasCustomDetents())
        return mediumFallback();
    if (text == "auto")
        return custom([contentHeight, maxHeight](const Context& context) { return std::min(limit(context, maxHeight), contentHeight); });

    std::string number = text;
    // Every '%' is removed, so "50%" and "%50" both read as 50.
    std::erase(number, '%');
    const float percentage = leadingFloat(number);
    // The negated comparison also rejects NaN. Zero, negative and unreadable strings fall back to
    // medium.
    if (!(percentage > 0))
        return mediumFallback();
    return custom([percentage, maxHeight](const Context& context) {
        // For example "25%" with a maximum of 800 and no cap gives min(800, 0.25 * 800) = 200.
        return std::min(limit(context, maxHeight), static_cast<double>(percentage) / 100 * context.maximumDetentValue());
    });
}

std::shared_ptr<UISheetPresentationControllerDetent> DrawerpadViewController::makeDetent(
    SystemSize size, std::optional<double> maxHeight, const DetentResolved& detentResolved, const std::string& fallbackKey)
{
    const double viewHeight = view()->frame().size.height;
    if (!hasCustomDetents()) {
        // Without custom detents, large reports the full view height and medium or small report
        // half, under fallbackKey.
        detentResolved(fallbackKey, size == SystemSize::Large ? viewHeight : viewHeight * 0.5);
        return size == SystemSize::Large ? Detent::largeDetent() : Detent::mediumDetent();
    }
    // A negative cap counts as 0. Unlike limit(), this cap is not also bounded by the maximum
    // here.
    const std::optional<double> cap = maxHeight ? std::optional(std::max(*maxHeight, 0.0)) : std::nullopt;
    switch (size) {
    case SystemSize::Small:
        return reportingDetent("small", [cap](const Context& context) {
            const double quarter = kSmallFraction * context.maximumDetentValue();
            // A cap applies only when it is below the small height; for example a maximum of 800
            // and a cap of 100 give 100.
            return cap && *cap < quarter ? *cap : quarter;
        }, detentResolved);
    case SystemSize::Medium:
    case SystemSize::Large:
        break;
    }
    // Medium and large wrap the system detent, so they keep its identifier while being capped and
    // reported.
    auto system = size == SystemSize::Large ? Detent::largeDetent() : Detent::mediumDetent();
    return reportingDetent(system->identifier(), [system, cap](const Context& context) {
        const double value = system->resolvedValueInContext(context);
        return cap ? std::min(value, *cap) : value;
    }, detentResolved);
}
