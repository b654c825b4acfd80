// CSS colour strings and processed colour numbers from JavaScript.

#include "framework/ColorConverter.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstring>

namespace {

bool isComponent(double value) { return value >= 0 && value <= 1; }

void checkColor(const Value& value)
{
    auto color = ColorConverter::color(value);
    if (!color)
        return;
    fuzzCheck(isComponent(color->red()) && isComponent(color->green()) && isComponent(color->blue()) && isComponent(color->alpha()),
        "a colour has components in 0...1");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkColor(Value(std::string(fuzzText(data, size))));
    // The same bytes as the number JavaScript would pass.
    if (size >= sizeof(double)) {
        double number = 0;
        std::memcpy(&number, data, sizeof number);
        checkColor(Value(number));
    }
    return 0;
}
