#pragma once

#include <mutex>
#include <vector>

enum class UIImpactFeedbackStyle { Light = 0, Medium = 1, Heavy = 2, Soft = 3, Rigid = 4 };

// Plays an impact on the haptic engine. A device without one (the settings'
// has_haptics) plays nothing. What was played is kept for tests.
class UIImpactFeedbackGenerator {
public:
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
    // Every impact the device played, in order.
    static std::vector<Impact> playedImpacts();

private:
    UIImpactFeedbackStyle m_style;
    bool m_prepared = false;
};
