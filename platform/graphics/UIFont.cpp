/*
 * Makes fonts on one Pango font map and context, which are created on first use and never freed.
 * fontWithFamily rejects unusable sizes and clamps the weight. It matches the family name,
 * ignoring case, against the families fontconfig lists. It then returns the cached font for that
 * family, weight and size, or builds and caches a new one. Building loads the font at
 * kLayoutPointSize and scales HarfBuzz's extents to the requested size. Every step that touches
 * Pango runs under one recursive mutex, which withPangoContext also takes around its callers'
 * code.
 */
#include "platform/graphics/UIFont.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UTF8.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

namespace {

using FontKey = std::tuple<std::string, UIFontWeight, double>;

// The most recently used fonts; fonts in use live on through their owners.
// Used under the Pango lock.
class FontCache {
public:
    // An insert that brings the count to 257 drops the least recently used entry. That font lives
    // on wherever a caller still holds it.
    static constexpr std::size_t kLimit = 256;

    std::shared_ptr<UIFont> find(const FontKey& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        // splice moves the hit to the front without invalidating any list iterator, so the map's
        // stored iterators stay valid.
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return found->second->second;
    }

    void insert(FontKey key, std::shared_ptr<UIFont> font)
    {
        // Called only after find missed under the same lock, so the key is new to the map.
        m_recent.emplace_front(key, std::move(font));
        m_index.emplace(std::move(key), m_recent.begin());
        if (m_recent.size() <= kLimit)
            return;
        // The map entry is erased first, while the back entry's key can still be read.
        m_index.erase(m_recent.back().first);
        m_recent.pop_back();
    }

private:
    using Entries = std::list<std::pair<FontKey, std::shared_ptr<UIFont>>>;
    Entries m_recent;
    std::map<FontKey, Entries::iterator> m_index;
};

struct PangoState {
    // Recursive, so a thread already holding it, such as a withPangoContext body making a font,
    // can take it again.
    std::recursive_mutex mutex;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    // Case-folded family name to the family's own spelling; loaded on first use.
    std::optional<std::map<std::string, std::string>> families;
};

PangoState& pangoState()
{
    // Never destroyed: fonts held by other statics may outlive it at exit.
    static PangoState* state = [] {
        auto* created = new PangoState;
        // Loaded here rather than on Pango's own start-up thread, which would
        // race the first font lookups for it.
        FcInit();
        created->fontMap = pango_cairo_font_map_new();
        created->context = pango_font_map_create_context(created->fontMap);
        // Unhinted outlines and fractional advances, so sizes scale smoothly
        // with the point size as they do on the device.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(created->context, options);
        cairo_font_options_destroy(options);
        // Glyph positions stay fractional too, in keeping with the unhinted metrics above.
        pango_context_set_round_glyph_positions(created->context, FALSE);
        // A fixed language, rather than the one Pango would derive from the environment.
        pango_context_set_language(created->context, pango_language_from_string("en"));
        return created;
    }();
    return *state;
}

std::optional<std::string> foldedFamilyName(const std::string& name)
{
    // Empty or invalid names give nullopt and so match no family. Folding makes "sans" and "SANS"
    // look up the same entry.
    if (name.empty() || !isValidUTF8(name, NulBytes::Refused))
        return std::nullopt;
    gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

std::map<std::string, std::string> loadInstalledFamilies()
{
    std::map<std::string, std::string> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    // fonts may be null if listing fails; both the loop and the cleanup check for that.
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        // A font may carry several family names; each is indexed. emplace keeps the first spelling
        // seen when two names fold alike.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            std::string name(reinterpret_cast<const char*>(family));
            if (auto folded = foldedFamilyName(name))
                families.emplace(std::move(*folded), std::move(name));
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return families;
}

// Call with the Pango lock held.
std::optional<std::string> installedFamilyName(PangoState& state, const std::string& name)
{
    // Listed once per process and never refreshed.
    if (!state.families)
        state.families = loadInstalledFamilies();
    auto folded = foldedFamilyName(name);
    if (!folded)
        return std::nullopt;
    auto found = state.families->find(*folded);
    if (found == state.families->end())
        return std::nullopt;
    return found->second;
}

// The platform's ultra-light is its lightest weight and thin the next, so
// they take the two lightest Pango weights; values between the named weights
// fall between their Pango weights.
int pangoWeight(UIFontWeight weight)
{
    static constexpr std::array<std::pair<UIFontWeight, int>, 9> kWeights { {
        { UIFontWeightUltraLight, PANGO_WEIGHT_THIN },
        { UIFontWeightThin, PANGO_WEIGHT_ULTRALIGHT },
        { UIFontWeightLight, PANGO_WEIGHT_LIGHT },
        { UIFontWeightRegular, PANGO_WEIGHT_NORMAL },
        { UIFontWeightMedium, PANGO_WEIGHT_MEDIUM },
        { UIFontWeightSemibold, PANGO_WEIGHT_SEMIBOLD },
        { UIFontWeightBold, PANGO_WEIGHT_BOLD },
        { UIFontWeightHeavy, PANGO_WEIGHT_ULTRABOLD },
        { UIFontWeightBlack, PANGO_WEIGHT_HEAVY },
    } };
    if (weight <= kWeights.front().first)
        return kWeights.front().second;
    if (weight >= kWeights.back().first)
        return kWeights.back().second;
    // Relies on the table ascending. Weights at or past either end returned above, so upper is
    // never the first entry and lower is a real entry. For example, a weight halfway between
    // Regular and Medium gives 400 + 0.5 × 100 = 450.
    auto upper = std::find_if(kWeights.begin(), kWeights.end(), [&](const auto& entry) { return entry.first >= weight; });
    auto lower = upper - 1;
    double fraction = (weight - lower->first) / (upper->first - lower->first);
    return static_cast<int>(std::lround(lower->second + fraction * (upper->second - lower->second)));
}

bool isUsablePointSize(double pointSize)
{
    // NaN, infinities, zero, negatives and sizes above kMaximumPointSize all fail, and
    // fontWithFamily then returns null.
    return std::isfinite(pointSize) && pointSize > 0 && pointSize <= UIFont::kMaximumPointSize;
}

PangoFontDescription* fontDescription(const std::string& family, UIFontWeight weight, double pointSize)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(pangoWeight(weight)));
    // An absolute size, in device units scaled to Pango units, so the context's resolution does
    // not rescale it.
    pango_font_description_set_absolute_size(description, pointSize * PANGO_SCALE);
    return description;
}

} // namespace

UIFont::UIFont(std::string familyName, UIFontWeight weight, double pointSize)
    : m_familyName(std::move(familyName))
    , m_weight(weight)
    , m_pointSize(pointSize)
    , m_description(fontDescription(m_familyName, weight, pointSize))
    , m_layoutDescription(fontDescription(m_familyName, weight, kLayoutPointSize))
{
    auto& state = pangoState();
    PangoFont* font = pango_font_map_load_font(state.fontMap, state.context, m_layoutDescription);
    // If no font loads, ascender, descender and leading keep their initial values.
    if (!font)
        return;
    hb_font_t* hbFont = pango_font_get_hb_font(font);
    hb_font_extents_t extents {};
    int xScale = 0;
    int yScale = 0;
    hb_font_get_scale(hbFont, &xScale, &yScale);
    // The extents share the scale's units, so dividing by yScale gives a fraction of the em, and
    // multiplying by pointSize gives points. For example, an ascender of 0.9 × yScale at 20 points
    // gives 18. The yScale check avoids dividing by zero.
    if (hb_font_get_h_extents(hbFont, &extents) && yScale > 0) {
        double pointsPerUnit = pointSize / yScale;
        m_ascender = extents.ascender * pointsPerUnit;
        m_descender = extents.descender * pointsPerUnit;
        m_leading = extents.line_gap * pointsPerUnit;
    }
    // Releases the reference pango_font_map_load_font returned; hbFont is not used after this.
    g_object_unref(font);
}

UIFont::~UIFont()
{
    pango_font_description_free(m_description);
    pango_font_description_free(m_layoutDescription);
}

void UIFont::withPangoContext(const std::function<void(PangoContext*)>& body)
{
    auto& state = pangoState();
    // The lock is held for the whole body, so its Pango calls never interleave with font creation
    // or other layouts.
    std::lock_guard lock(state.mutex);
    body(state.context);
}

bool UIFont::isInstalledFamily(const std::string& familyName)
{
    auto& state = pangoState();
    std::lock_guard lock(state.mutex);
    return installedFamilyName(state, familyName).has_value();
}

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& familyName, double pointSize)
{
    return fontWithFamily(familyName, UIFontWeightRegular, pointSize);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(double pointSize, UIFontWeight weight)
{
    return fontWithFamily(kSystemFamilyName, weight, pointSize);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(double pointSize, UIFontWeight weight, UIFontDescriptorSystemDesign design)
{
    switch (design) {
    case UIFontDescriptorSystemDesign::Default:
        break;
    // Rounded uses the family from Settings. With none set it returns null rather than falling
    // back to the default design.
    case UIFontDescriptorSystemDesign::Rounded: {
        const std::string family = Settings::shared().roundedSystemFontFamily;
        return family.empty() ? nullptr : fontWithFamily(family, weight, pointSize);
    }
    }
    return systemFontOfSize(pointSize, weight);
}

std::shared_ptr<UIFont> UIFont::fontWithSize(double pointSize) const
{
    // Keeps this font's family and weight. An unusable size gives null.
    return fontWithFamily(m_familyName, m_weight, pointSize);
}

std::shared_ptr<UIFont> UIFont::fontWithFamily(const std::string& familyName, UIFontWeight weight, double pointSize)
{
    if (!isUsablePointSize(pointSize))
        return nullptr;
    // A NaN or infinite weight counts as Regular. Others are clamped to -1...1, so 3 becomes 1.
    if (!std::isfinite(weight))
        weight = UIFontWeightRegular;
    weight = std::clamp(weight, -1.0, 1.0);

    // Found before the Pango lock is taken: a shared object of the
    // environment may make fonts while its constructor holds the
    // environment's lock.
    auto& cache = Environment::current().shared<FontCache>();
    auto& state = pangoState();
    std::lock_guard lock(state.mutex);
    // The key uses the installed spelling, so "sans" and "Sans" share one cached font.
    auto family = installedFamilyName(state, familyName);
    if (!family)
        return nullptr;
    // The exact double size is part of the key, so 12 and 12.0001 are cached apart.
    FontKey key { *family, weight, pointSize };
    if (auto cached = cache.find(key))
        return cached;
    // Built under the lock, since the constructor loads a font from the shared map and context.
    std::shared_ptr<UIFont> font(new UIFont(*family, weight, pointSize));
    cache.insert(std::move(key), font);
    return font;
}
