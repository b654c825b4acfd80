/*
 * Records impacts played on a haptic engine shared per environment. Only the latest
 * kRecordedImpacts are kept, in a mutex-guarded ring that generators write and playedImpacts reads
 * oldest first. A generator's prepared flag marks its next impact and is cleared by that impact.
 */
#include "platform/services/UIImpactFeedbackGenerator.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

// A ring of the latest impacts, so that a process that taps all day keeps a
// fixed record.
struct UIImpactFeedbackGenerator::Engine {
    void record(const Impact& impact)
    {
        std::lock_guard lock(mutex);
        // played counts every impact ever recorded, so played % 64 is the next slot to overwrite:
        // the 65th impact lands in slot 0.
        recent[played % recent.size()] = impact;
        ++played;
    }

    std::vector<Impact> latest()
    {
        std::lock_guard lock(mutex);
        const uint64_t kept = std::min<uint64_t>(played, recent.size());
        std::vector<Impact> impacts;
        impacts.reserve(kept);
        // Starts at the oldest kept impact. With 70 played, kept is 64 and i runs from 6 to 69,
        // reading slots 6 to 63, then 0 to 5.
        for (uint64_t i = played - kept; i < played; ++i)
            impacts.push_back(recent[i % recent.size()]);
        return impacts;
    }

    std::mutex mutex;
    std::array<Impact, kRecordedImpacts> recent {};
    uint64_t played = 0;
};

UIImpactFeedbackGenerator::UIImpactFeedbackGenerator(UIImpactFeedbackStyle style)
    : m_style(style)
    , m_engine(Environment::current().sharedObject<Engine>())
{
}

void UIImpactFeedbackGenerator::prepare()
{
    m_prepared = true;
}

void UIImpactFeedbackGenerator::impactOccurred()
{
    // The flag is cleared before the haptics check, so a device without haptics still uses up a
    // prepare.
    const bool prepared = std::exchange(m_prepared, false);
    if (!Settings::shared().hasHaptics)
        return;
    m_engine->record({ m_style, prepared });
}

std::vector<UIImpactFeedbackGenerator::Impact> UIImpactFeedbackGenerator::playedImpacts()
{
    return Environment::current().shared<Engine>().latest();
}
