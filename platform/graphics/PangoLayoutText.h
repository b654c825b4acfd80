#pragma once

#include <cstddef>
#include <string_view>

typedef struct _PangoLayout PangoLayout;

// The text a layout draws, made valid UTF-8. HarfBuzz positions each
// combining mark against all the marks before it back to its base, so one
// cluster of n marks costs n² when shaped at once: runs of marks longer than
// kLongestMarkRun are handed to Pango in pieces of that many, which it shapes
// apart (its marks stack from the cluster's base again). No real text holds
// such a run: Unicode's stream-safe form allows 30. Only inside
// UIFont::withPangoContext.
void setLayoutText(PangoLayout* layout, std::string_view text);

inline constexpr std::size_t kLongestMarkRun = 32;
