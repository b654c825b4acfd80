#pragma once

#include "framework/ComponentView.h"
#include "framework/DirectEvent.h"
#include "glimmerwell/Glimmerwell/ViewabilityListener.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// "TrackableView": content whose viewing JavaScript wants to hear of. After
// each batch of props the view gives itself a fresh condition (the
// scroll-idle rule, or the time rule when `immediate` is on) and sends
// `onStarted` when it is met and `onEnded` when it fails, each with an empty
// payload. Nothing is sent before the launch task has switched tracking on.
// Main thread only.
class TrackableView : public ComponentView, public ViewabilityListener {
public:
    static constexpr float kDefaultMinPercentage = 80;
    static constexpr long long kDefaultVisibleDuration = 10; // milliseconds

    static std::shared_ptr<TrackableView> create();

    std::string className() const override { return "TrackableView"; }

    const DirectEvent& onStarted() const { return m_onStarted; }
    void setOnStarted(DirectEvent event) { m_onStarted = std::move(event); }
    const DirectEvent& onEnded() const { return m_onEnded; }
    void setOnEnded(DirectEvent event) { m_onEnded = std::move(event); }
    bool immediate() const { return m_immediate; }
    void setImmediate(bool immediate) { m_immediate = immediate; }
    std::optional<double> minPercentage() const { return m_minPercentage; }
    void setMinPercentage(std::optional<double> percentage) { m_minPercentage = percentage; }
    std::optional<double> visibleDuration() const { return m_visibleDuration; }
    void setVisibleDuration(std::optional<double> milliseconds) { m_visibleDuration = milliseconds; }

    void didSetProps(const std::vector<std::string>& changedProps) override;

    // The view reports only what its condition decides.
    void viewabilityDidStart(const std::shared_ptr<UIView>&) override { }
    void viewabilityDidEnd(const std::shared_ptr<UIView>&, float) override { }

protected:
    TrackableView();

private:
    DirectEvent m_onStarted;
    DirectEvent m_onEnded;
    bool m_immediate = false;
    std::optional<double> m_minPercentage;
    std::optional<double> m_visibleDuration;
};
