#include "platform/graphics/PangoLayoutText.h"

#include <pango/pango.h>

#include <cstring>
#include <optional>

namespace {

// Pango shapes apart the characters on either side of a change in their
// attributes; font fallback is on by default, so switching it on changes no
// glyph but ends Pango's item there.
class MarkRunPieces {
public:
    // Every other piece of kLongestMarkRun marks in each longer run of marks.
    PangoAttrList* cut(const char* text, std::size_t length)
    {
        std::size_t marks = 0;
        for (const char* at = text; at < text + length; at = g_utf8_next_char(at)) {
            const auto offset = static_cast<std::size_t>(at - text);
            if (!g_unichar_ismark(g_utf8_get_char(at))) {
                close(offset);
                marks = 0;
                continue;
            }
            if (marks > 0 && marks % kLongestMarkRun == 0) {
                if (m_open)
                    close(offset);
                else
                    m_open = offset;
            }
            ++marks;
        }
        close(length);
        return m_attributes;
    }

private:
    void close(std::size_t end)
    {
        if (!m_open)
            return;
        if (!m_attributes)
            m_attributes = pango_attr_list_new();
        PangoAttribute* attribute = pango_attr_fallback_new(TRUE);
        attribute->start_index = static_cast<guint>(*m_open);
        attribute->end_index = static_cast<guint>(end);
        pango_attr_list_insert(m_attributes, attribute);
        m_open.reset();
    }

    PangoAttrList* m_attributes = nullptr;
    std::optional<std::size_t> m_open;
};

} // namespace

void setLayoutText(PangoLayout* layout, std::string_view text)
{
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    if (PangoAttrList* pieces = MarkRunPieces().cut(valid, std::strlen(valid))) {
        pango_layout_set_attributes(layout, pieces);
        pango_attr_list_unref(pieces);
    }
    g_free(valid);
}
