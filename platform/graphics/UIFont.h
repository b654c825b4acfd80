#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

using UIFontWeight = double;

inline constexpr UIFontWeight UIFontWeightUltraLight = -0.8;
inline constexpr UIFontWeight UIFontWeightThin = -0.6;
inline constexpr UIFontWeight UIFontWeightLight = -0.4;
inline constexpr UIFontWeight UIFontWeightRegular = 0;
inline constexpr UIFontWeight UIFontWeightMedium = 0.23;
inline constexpr UIFontWeight UIFontWeightSemibold = 0.3;
inline constexpr UIFontWeight UIFontWeightBold = 0.4;
inline constexpr UIFontWeight UIFontWeightHeavy = 0.56;
inline constexpr UIFontWeight UIFontWeightBlack = 0.62;

enum class UIFontDescriptorSystemDesign { Default, Rounded };

// An immutable font: an installed family at a weight and a size, with the
// metrics of the face fontconfig matches for them. Sizes are in points, and a
// point is one layout unit. Fonts are cached (the most recently used ones, in
// the environment) and shared, and may be used from any thread.
//
// Every Pango call in the process goes through withPangoContext: one font map
// and one context serve all threads, under one lock, because Pango objects are
// not thread-safe. Text is shaped at one layout size, kLayoutPointSize, and
// scaled: outlines are unhinted, so advances and extents are linear in the
// size. The font map thus holds one font per face however many sizes are
// asked for, and no size reaches the limits of Pango's 32-bit units.
class UIFont {
public:
    static constexpr const char* kSystemFamilyName = "DejaVu Sans";
    // Sizes that are not finite, not positive or above this give no font.
    static constexpr double kMaximumPointSize = 1e6;
    // 2048 points is 2048 × 1024 Pango units an em: the faces' 2048 units per
    // em map onto whole Pango units.
    static constexpr double kLayoutPointSize = 2048;

    // nullptr when the family is not installed or the size is not usable.
    static std::shared_ptr<UIFont> fontWithName(const std::string& familyName, double pointSize);
    static std::shared_ptr<UIFont> fontWithFamily(const std::string& familyName, UIFontWeight weight, double pointSize);
    static std::shared_ptr<UIFont> systemFontOfSize(double pointSize, UIFontWeight weight = UIFontWeightRegular);
    // The system font in a design; nullptr when the system offers no such
    // design (for the rounded one: Settings::roundedSystemFontFamily is empty
    // or not installed).
    static std::shared_ptr<UIFont> systemFontOfSize(double pointSize, UIFontWeight weight, UIFontDescriptorSystemDesign design);

    // Case-insensitive, as fontconfig matches families.
    static bool isInstalledFamily(const std::string& familyName);

    // This family and weight at another size; nullptr when the size is not usable.
    std::shared_ptr<UIFont> fontWithSize(double pointSize) const;

    // The family's own spelling, whatever case it was asked for in.
    const std::string& familyName() const { return m_familyName; }
    double pointSize() const { return m_pointSize; }
    UIFontWeight weight() const { return m_weight; }
    // Above the baseline, positive.
    double ascender() const { return m_ascender; }
    // Below the baseline, negative.
    double descender() const { return m_descender; }
    double leading() const { return m_leading; }
    double lineHeight() const { return m_ascender - m_descender + m_leading; }

    // Runs body with the shared context while holding the Pango lock. The lock
    // is recursive, so body may create fonts.
    static void withPangoContext(const std::function<void(PangoContext*)>& body);
    // Only for use inside withPangoContext. At the font's own size, for
    // callers of Pango; the text system lays out with the one at the layout
    // size, whose lengths times layoutScale() are points at this font's size.
    const PangoFontDescription* pangoFontDescription() const { return m_description; }
    const PangoFontDescription* layoutFontDescription() const { return m_layoutDescription; }
    double layoutScale() const { return m_pointSize / kLayoutPointSize; }

    ~UIFont();
    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

private:
    UIFont(std::string familyName, UIFontWeight weight, double pointSize);

    std::string m_familyName;
    UIFontWeight m_weight;
    double m_pointSize;
    PangoFontDescription* m_description;
    PangoFontDescription* m_layoutDescription;
    double m_ascender = 0;
    double m_descender = 0;
    double m_leading = 0;
};
