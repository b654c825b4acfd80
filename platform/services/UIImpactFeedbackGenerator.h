#pragma once

#include <cstddef>
#include <memory>
#include <vector>

enum class UIImpactFeedbackStyle { Light = 0, Medium = 1, Heavy = 2, Soft = 3, Rigid = 4 };

// Plays an impact on the haptic engine. A device without one (the settings'
// has_haptics) plays nothing. The most recent impacts played are kept for tests.
class UIImpactFeedbackGenerator {
public:
    // How many of the latest impacts the engine remembers.
    static constexpr size_t kRecordedImpacts = 64;

    explicit UIImpactFeedbackGenerator(UIImpactFeedbackStyle style);

    UIImpactFeedbackStyle style() const { return m_style; }
    // Wakes the engine so the next impact plays without delay.
    void prepare();
    void impactOccurred();
    bool isPrepared() const { return m_prepared; }

    struct Impact {
        UIImpactFeedbackStyle style;
        bool prepared;
        bool operator==(const Impact&) const = default;
    };
    // The latest impacts the device played (at most kRecordedImpacts), oldest first.
    static std::vector<Impact> playedImpacts();

    struct Engine;

private:
    UIImpactFeedbackStyle m_style;
    bool m_prepared = false;
    // Kept from the start: every tap plays on it.
    std::shared_ptr<Engine> m_engine;
};
