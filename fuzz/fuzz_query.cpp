// Query strings: the items of a URL's query, and the burst count a reaction
// image URL asks for with its "count" item.

#include "Vorn/ReactionScene.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/URL.h"

#include <algorithm>
#include <optional>

namespace {

// The count a plain decimal "count" item asks for; the default without one;
// nullopt for other values, which the reaction scene's own tests cover.
std::optional<int64_t> plainCount(const std::vector<NSURLQueryItem>& items)
{
    auto found = std::ranges::find(items, "count", &NSURLQueryItem::name);
    if (found == items.end())
        return ReactionScene::kDefaultCount;
    const std::string value = found->value.value_or("");
    if (value.empty() || value.size() > 18 || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(fuzzText(data, size));
    auto components = NSURLComponents::componentsWithString(text);
    if (!components) {
        fuzzCheck(ReactionScene::burstCount(text) == ReactionScene::kDefaultCount, "a text that is no URL asks for the default count");
        return 0;
    }
    const auto items = components->queryItems();
    const auto count = plainCount(items);
    fuzzCheck(!count || ReactionScene::burstCount(text) == *count, "the burst count is the first count item's number");

    // A single item without name or value prints as an empty query, which has no items.
    const bool soleEmptyItem = items.size() == 1 && items[0].name.empty() && !items[0].value;
    auto edited = NSURLComponents::create();
    edited->setQueryItems(items);
    if (!soleEmptyItem)
        fuzzCheck(edited->queryItems() == items, "query items set back read back the same");
    auto url = edited->URL();
    fuzzCheck(url != nullptr, "query items make a valid URL");
    return 0;
}
