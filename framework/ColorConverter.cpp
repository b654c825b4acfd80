/*
 * Parses the colour values JavaScript passes into UIColor. Numbers go to an ARGB unpacker. Strings
 * are trimmed and lower-cased, then routed by a leading '#' or any '(' to the hex or function
 * parser, and otherwise to the name table. In the function forms, functionArguments splits the
 * text between the parentheses into three components and an optional alpha. dimension and
 * numberOrPercentage read each token, and the rgb or hsl builder clamps channels into 0–1. Each
 * helper reports failure as nullopt, and any failure makes the whole value no colour.
 */
#include "framework/ColorConverter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>

namespace {

// One entry of the lookup table; rgb packs red, green and blue as 0xRRGGBB, with no alpha.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// Spelling variants are separate entries with equal values. Names must be lower case, because
// lookups use the lowered input.
constexpr std::array<NamedColor, 148> kNamedColors { {
    { "aliceblue", 0xf0f8ff },
    { "antiquewhite", 0xfaebd7 },
    { "aqua", 0x00ffff },
    { "aquamarine", 0x7fffd4 },
    { "azure", 0xf0ffff },
    { "beige", 0xf5f5dc },
    { "bisque", 0xffe4c4 },
    { "black", 0x000000 },
    { "blanchedalmond", 0xffebcd },
    { "blue", 0x0000ff },
    { "blueviolet", 0x8a2be2 },
    { "brown", 0xa52a2a },
    { "burlywood", 0xdeb887 },
    { "cadetblue", 0x5f9ea0 },
    { "chartreuse", 0x7fff00 },
    { "chocolate", 0xd2691e },
    { "coral", 0xff7f50 },
    { "cornflowerblue", 0x6495ed },
    { "cornsilk", 0xfff8dc },
    { "crimson", 0xdc143c },
    { "cyan", 0x00ffff },
    { "darkblue", 0x00008b },
    { "darkcyan", 0x008b8b },
    { "darkgoldenrod", 0xb8860b },
    { "darkgray", 0xa9a9a9 },
    { "darkgreen", 0x006400 },
    { "darkgrey", 0xa9a9a9 },
    { "darkkhaki", 0xbdb76b },
    { "darkmagenta", 0x8b008b },
    { "darkolivegreen", 0x556b2f },
    { "darkorange", 0xff8c00 },
    { "darkorchid", 0x9932cc },
    { "darkred", 0x8b0000 },
    { "darksalmon", 0xe9967a },
    { "darkseagreen", 0x8fbc8f },
    { "darkslateblue", 0x483d8b },
    { "darkslategray", 0x2f4f4f },
    { "darkslategrey", 0x2f4f4f },
    { "darkturquoise", 0x00ced1 },
    { "darkviolet", 0x9400d3 },
    { "deeppink", 0xff1493 },
    { "deepskyblue", 0x00bfff },
    { "dimgray", 0x696969 },
    { "dimgrey", 0x696969 },
    { "dodgerblue", 0x1e90ff },
    { "firebrick", 0xb22222 },
    { "floralwhite", 0xfffaf0 },
    { "forestgreen", 0x228b22 },
    { "fuchsia", 0xff00ff },
    { "gainsboro", 0xdcdcdc },
    { "ghostwhite", 0xf8f8ff },
    { "gold", 0xffd700 },
    { "goldenrod", 0xdaa520 },
    { "gray", 0x808080 },
    { "green", 0x008000 },
    { "greenyellow", 0xadff2f },
    { "grey", 0x808080 },
    { "honeydew", 0xf0fff0 },
    { "hotpink", 0xff69b4 },
    { "indianred", 0xcd5c5c },
    { "indigo", 0x4b0082 },
    { "ivory", 0xfffff0 },
    { "khaki", 0xf0e68c },
    { "lavender", 0xe6e6fa },
    { "lavenderblush", 0xfff0f5 },
    { "lawngreen", 0x7cfc00 },
    { "lemonchiffon", 0xfffacd },
    { "lightblue", 0xadd8e6 },
    { "lightcoral", 0xf08080 },
    { "lightcyan", 0xe0ffff },
    { "lightgoldenrodyellow", 0xfafad2 },
    { "lightgray", 0xd3d3d3 },
    { "lightgreen", 0x90ee90 },
    { "lightgrey", 0xd3d3d3 },
    { "lightpink", 0xffb6c1 },
    { "lightsalmon", 0xffa07a },
    { "lightseagreen", 0x20b2aa },
    { "lightskyblue", 0x87cefa },
    { "lightslategray", 0x778899 },
    { "lightslategrey", 0x778899 },
    { "lightsteelblue", 0xb0c4de },
    { "lightyellow", 0xffffe0 },
    { "lime", 0x00ff00 },
    { "limegreen", 0x32cd32 },
    { "linen", 0xfaf0e6 },
    { "magenta", 0xff00ff },
    { "maroon", 0x800000 },
    { "mediumaquamarine", 0x66cdaa },
    { "mediumblue", 0x0000cd },
    { "mediumorchid", 0xba55d3 },
    { "mediumpurple", 0x9370db },
    { "mediumseagreen", 0x3cb371 },
    { "mediumslateblue", 0x7b68ee },
    { "mediumspringgreen", 0x00fa9a },
    { "mediumturquoise", 0x48d1cc },
    { "mediumvioletred", 0xc71585 },
    { "midnightblue", 0x191970 },
    { "mintcream", 0xf5fffa },
    { "mistyrose", 0xffe4e1 },
    { "moccasin", 0xffe4b5 },
    { "navajowhite", 0xffdead },
    { "navy", 0x000080 },
    { "oldlace", 0xfdf5e6 },
    { "olive", 0x808000 },
    { "olivedrab", 0x6b8e23 },
    { "orange", 0xffa500 },
    { "orangered", 0xff4500 },
    { "orchid", 0xda70d6 },
    { "palegoldenrod", 0xeee8aa },
    { "palegreen", 0x98fb98 },
    { "paleturquoise", 0xafeeee },
    { "palevioletred", 0xdb7093 },
    { "papayawhip", 0xffefd5 },
    { "peachpuff", 0xffdab9 },
    { "peru", 0xcd853f },
    { "pink", 0xffc0cb },
    { "plum", 0xdda0dd },
    { "powderblue", 0xb0e0e6 },
    { "purple", 0x800080 },
    { "rebeccapurple", 0x663399 },
    { "red", 0xff0000 },
    { "rosybrown", 0xbc8f8f },
    { "royalblue", 0x4169e1 },
    { "saddlebrown", 0x8b4513 },
    { "salmon", 0xfa8072 },
    { "sandybrown", 0xf4a460 },
    { "seagreen", 0x2e8b57 },
    { "seashell", 0xfff5ee },
    { "sienna", 0xa0522d },
    { "silver", 0xc0c0c0 },
    { "skyblue", 0x87ceeb },
    { "slateblue", 0x6a5acd },
    { "slategray", 0x708090 },
    { "slategrey", 0x708090 },
    { "snow", 0xfffafa },
    { "springgreen", 0x00ff7f },
    { "steelblue", 0x4682b4 },
    { "tan", 0xd2b48c },
    { "teal", 0x008080 },
    { "thistle", 0xd8bfd8 },
    { "tomato", 0xff6347 },
    { "turquoise", 0x40e0d0 },
    { "violet", 0xee82ee },
    { "wheat", 0xf5deb3 },
    { "white", 0xffffff },
    { "whitesmoke", 0xf5f5f5 },
    { "yellow", 0xffff00 },
    { "yellowgreen", 0x9acd32 },
} };

// Compile-time guard for the binary search in colorWithName: an entry added out of alphabetical
// order stops the build.
static_assert(std::ranges::is_sorted(kNamedColors, {}, &NamedColor::name));

UIColor colorWithRGB(std::uint32_t rgb, double alpha)
{
    // Each byte of 0xRRGGBB becomes a 0–1 channel by dividing by 255; for 0x336699, red is 0x33 =
    // 51, giving 0.2.
    return UIColor::colorWithRed(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

std::optional<UIColor> colorWithNumber(double number)
{
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 4294967295.0;
    // Accepts only whole numbers in the union of the signed and unsigned 32-bit ranges; a
    // fraction, NaN or infinity is no colour.
    if (!std::isfinite(number) || number != std::trunc(number) || number < kLowest || number > kHighest)
        return std::nullopt;
    // Going through int64 makes a negative number wrap to the bits of its unsigned form: -1
    // becomes 0xffffffff, opaque white, and 0x80ff0000 gives red with alpha 128/255.
    const auto argb = static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
    return colorWithRGB(argb & 0xffffff, (argb >> 24) / 255.0);
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\r\f";
    const auto first = text.find_first_not_of(kSpace);
    // Empty or all-whitespace text trims to an empty view rather than failing.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<UIColor> colorWithName(std::string_view name)
{
    if (name == "transparent")
        return UIColor::clearColor();
    // lower_bound finds the first name not less than the input, so the equality check is what
    // rejects a near miss such as a mere prefix.
    auto found = std::ranges::lower_bound(kNamedColors, name, {}, &NamedColor::name);
    if (found == kNamedColors.end() || found->name != name)
        return std::nullopt;
    return colorWithRGB(found->rgb, 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Only lower-case letters match, which is enough because colorWithString lowers the whole
    // string first.
    return -1;
}

// "rgb", "rgba", "rrggbb" or "rrggbbaa", lower case, without the '#'.
std::optional<UIColor> colorWithHex(std::string_view digits)
{
    // Any other length, including zero after a lone '#', is no colour.
    const bool shortForm = digits.size() == 3 || digits.size() == 4;
    if (!shortForm && digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    std::array<int, 4> channels { 0, 0, 0, 255 };
    const std::size_t width = shortForm ? 1 : 2;
    // Reads width digits per channel until the text runs out, so 3 or 6 digits fill red, green and
    // blue, and 4 or 8 also overwrite the default alpha of 255.
    for (std::size_t channel = 0; channel * width < digits.size(); ++channel) {
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const int digit = hexDigit(digits[channel * width + i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        // A short digit is repeated to make a byte, which equals value * 17: 'a' (10) becomes 0xaa
        // = 170, and 'f' becomes 255.
        channels[channel] = shortForm ? value * 17 : value;
    }
    return UIColor::colorWithRed(channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, channels[3] / 255.0);
}

// A CSS number, optionally followed by a unit; nullopt when `token` is not
// exactly that.
struct Dimension {
    double number;
    std::string_view unit;
};

std::optional<Dimension> dimension(std::string_view token)
{
    // The token is cut at the first character that cannot be part of a number, and the rest is the
    // unit. So "50%" gives 50 and "%", and "1.5turn" gives 1.5 and "turn".
    const auto unitStart = token.find_first_not_of("0123456789+-.eE");
    std::string_view digits = token.substr(0, unitStart);
    std::string_view unit = unitStart == std::string_view::npos ? std::string_view() : token.substr(unitStart);
    if (digits.empty())
        return std::nullopt;
    const std::string text(digits);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // strtod must consume the whole number part: "1e" or "1.2.3" leave characters unread and fail.
    // A value too large to represent comes back infinite and fails too.
    if (end != text.c_str() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return Dimension { number, unit };
}

// A number, or a percentage of `full`.
std::optional<double> numberOrPercentage(std::string_view token, double full)
{
    auto parsed = dimension(token);
    if (!parsed)
        return std::nullopt;
    if (parsed->unit.empty())
        return parsed->number;
    // A percentage is scaled to full: with full 255, "50%" gives 127.5. Any other unit is
    // rejected.
    if (parsed->unit == "%")
        return parsed->number / 100 * full;
    return std::nullopt;
}

std::optional<double> alphaValue(std::string_view token)
{
    auto alpha = numberOrPercentage(token, 1);
    if (!alpha)
        return std::nullopt;
    // Alpha outside 0–1 is clamped rather than rejected: "150%" and 2 both give 1.
    return std::clamp(*alpha, 0.0, 1.0);
}

// In turns, 0 ≤ hue < 1.
std::optional<double> hueValue(std::string_view token)
{
    auto parsed = dimension(token);
    if (!parsed)
        return std::nullopt;
    double turns = 0;
    if (parsed->unit.empty() || parsed->unit == "deg")
        turns = parsed->number / 360;
    else if (parsed->unit == "grad")
        turns = parsed->number / 400;
    else if (parsed->unit == "rad")
        turns = parsed->number / (2 * std::numbers::pi);
    else if (parsed->unit == "turn")
        turns = parsed->number;
    else
        return std::nullopt;
    // Wraps into one turn, negative angles included: -90 gives -0.25, and -0.25 - floor(-0.25) =
    // 0.75.
    return turns - std::floor(turns);
}

// The arguments of rgb() and the like: three components and an optional
// alpha, either all separated by commas or by spaces with "/ alpha".
struct Arguments {
    std::array<std::string_view, 3> components;
    std::optional<std::string_view> alpha;
};

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find_first_of(separators, start);
        // Empty parts are kept, so "1,,2" yields three parts and empty text yields one empty part;
        // callers skip or reject them.
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<Arguments> functionArguments(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::optional<std::string_view> alpha;
    // A comma anywhere selects the comma form; otherwise spaces separate the components and a
    // single '/' introduces alpha.
    if (text.find(',') != std::string_view::npos) {
        for (auto part : split(text, ","))
            tokens.push_back(trimmed(part));
        // Exactly four comma parts means the last is alpha; any count other than three components
        // then fails below.
        if (tokens.size() == 4) {
            alpha = tokens.back();
            tokens.pop_back();
        }
    } else {
        auto slash = split(text, "/");
        if (slash.size() > 2)
            return std::nullopt;
        if (slash.size() == 2)
            alpha = trimmed(slash[1]);
        for (auto part : split(slash[0], " \t\n\r\f")) {
            // Runs of whitespace produce empty parts here, and they are skipped.
            if (!part.empty())
                tokens.push_back(part);
        }
    }
    if (tokens.size() != 3)
        return std::nullopt;
    const auto hasSpace = [](std::string_view token) { return token.empty() || token.find_first_of(" \t\n\r\f") != std::string_view::npos; };
    // Rejects an empty token and one with inner whitespace, such as "255 0" between two commas or
    // "/ " with nothing after it, so the comma and space forms cannot be mixed.
    if (std::ranges::any_of(tokens, hasSpace) || (alpha && hasSpace(*alpha)))
        return std::nullopt;
    return Arguments { { tokens[0], tokens[1], tokens[2] }, alpha };
}

std::optional<UIColor> colorWithRGBArguments(const Arguments& arguments, double alpha)
{
    std::array<double, 3> channels {};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        auto channel = numberOrPercentage(arguments.components[i], 255);
        if (!channel)
            return std::nullopt;
        // Components are clamped to 0–255 before scaling, so "300" and "120%" (306) both give a
        // full channel.
        channels[i] = std::clamp(*channel, 0.0, 255.0) / 255;
    }
    return UIColor::colorWithRed(channels[0], channels[1], channels[2], alpha);
}

// Piecewise-linear HSL channel: it rises from low to high over the first sixth of the circle,
// holds high until one half, falls back by two thirds and stays low.
double hueToChannel(double low, double high, double hue)
{
    // Brings the red and blue samples, offset by ±1/3, back into 0–1.
    hue -= std::floor(hue);
    if (hue < 1.0 / 6)
        return low + (high - low) * 6 * hue;
    if (hue < 1.0 / 2)
        return high;
    if (hue < 2.0 / 3)
        return low + (high - low) * (2.0 / 3 - hue) * 6;
    return low;
}

std::optional<UIColor> colorWithHSLArguments(const Arguments& arguments, double alpha)
{
    auto hue = hueValue(arguments.components[0]);
    // Saturation and lightness are percentages; a bare number counts as one.
    auto saturation = numberOrPercentage(arguments.components[1], 100);
    auto lightness = numberOrPercentage(arguments.components[2], 100);
    if (!hue || !saturation || !lightness)
        return std::nullopt;
    const double s = std::clamp(*saturation, 0.0, 100.0) / 100;
    const double l = std::clamp(*lightness, 0.0, 100.0) / 100;
    // For hsl(0, 100%, 50%), s = 1 and l = 0.5, so high = 1 and low = 0. Red samples hue 1/3 and
    // gets 1, green samples 0 and gets 0, and blue, wrapped to about 2/3, gets about 0.
    const double high = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double low = 2 * l - high;
    return UIColor::colorWithRed(hueToChannel(low, high, *hue + 1.0 / 3), hueToChannel(low, high, *hue),
        hueToChannel(low, high, *hue - 1.0 / 3), alpha);
}

std::optional<UIColor> colorWithFunction(std::string_view text)
{
    const auto open = text.find('(');
    // colorWithString has already returned on empty input, so back() has a character to read. The
    // name is whatever precedes the first '(', trimmed, so "rgb (…)" is accepted.
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    const std::string_view name = trimmed(text.substr(0, open));
    // Drops the '(' and the final ')', leaving only the argument text.
    auto arguments = functionArguments(text.substr(open + 1, text.size() - open - 2));
    if (!arguments)
        return std::nullopt;
    double alpha = 1;
    // Alpha is parsed before the name is checked, and the same arguments serve rgb and rgba, or
    // hsl and hsla, with or without alpha.
    if (arguments->alpha) {
        auto parsed = alphaValue(*arguments->alpha);
        if (!parsed)
            return std::nullopt;
        alpha = *parsed;
    }
    if (name == "rgb" || name == "rgba")
        return colorWithRGBArguments(*arguments, alpha);
    if (name == "hsl" || name == "hsla")
        return colorWithHSLArguments(*arguments, alpha);
    return std::nullopt;
}

std::optional<UIColor> colorWithString(const std::string& string)
{
    // Trimming and lower-casing happen once here, so every parser below sees lower case without
    // surrounding whitespace.
    std::string lowered(trimmed(string));
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered.empty())
        return std::nullopt;
    if (lowered.front() == '#')
        return colorWithHex(std::string_view(lowered).substr(1));
    if (lowered.find('(') != std::string::npos)
        return colorWithFunction(lowered);
    return colorWithName(lowered);
}

} // namespace

std::optional<UIColor> ColorConverter::color(const Value& value)
{
    if (value.isNumber())
        return colorWithNumber(value.asNumber());
    if (value.isString())
        return colorWithString(value.asString());
    return std::nullopt;
}

std::optional<std::vector<UIColor>> ColorConverter::colors(const Value& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<UIColor> colors;
    for (const auto& element : value.asArray()) {
        // An element that is no colour is skipped, so an empty or all-invalid array gives an empty
        // vector, not nullopt.
        if (auto converted = color(element))
            colors.push_back(*converted);
    }
    return colors;
}
