#pragma once

#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>

// The text a text input draws: the string of the text layer it shows in its
// own layer; nullopt when it shows none.
inline std::optional<std::string> drawnText(const UIView& input)
{
    for (const auto& sublayer : input.layer()->sublayers())
        if (auto text = std::dynamic_pointer_cast<CATextLayer>(sublayer))
            return text->string();
    return std::nullopt;
}
