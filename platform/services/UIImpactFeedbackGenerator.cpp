#include "platform/services/UIImpactFeedbackGenerator.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Environment.h"

#include <utility>

namespace {

struct Engine {
    std::mutex mutex;
    std::vector<UIImpactFeedbackGenerator::Impact> played;
};

Engine& engine()
{
    return Environment::current().shared<Engine>();
}

} // namespace

UIImpactFeedbackGenerator::UIImpactFeedbackGenerator(UIImpactFeedbackStyle style)
    : m_style(style)
{
}

void UIImpactFeedbackGenerator::prepare()
{
    m_prepared = true;
}

void UIImpactFeedbackGenerator::impactOccurred()
{
    const bool prepared = std::exchange(m_prepared, false);
    if (!Settings::shared().hasHaptics)
        return;
    std::lock_guard lock(engine().mutex);
    engine().played.push_back({ m_style, prepared });
}

std::vector<UIImpactFeedbackGenerator::Impact> UIImpactFeedbackGenerator::playedImpacts()
{
    std::lock_guard lock(engine().mutex);
    return engine().played;
}
