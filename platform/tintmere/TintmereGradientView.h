#pragma once

#include "platform/graphics/RGBAColor.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CADisplayLink;

// Tintmere's animated multicolour gradient: a linear gradient through its
// colours, evenly spaced, whose axis turns about the view's centre at a pace
// set by `speed` and sways off the centre by `noise`. It moves only while in
// a window, one step per display frame.
//
// Colours handed over with Transition::Animated fade in from what is shown;
// with Repeat::On the axis keeps turning, with Repeat::Off it turns once more
// and stops. Any speed and noise are taken and kept as given: a speed that is
// not finite holds the axis still (a negative one turns it back), a noise
// that is NaN or below 0 sways it not at all and one above 1 sways it as 1.
// An empty list shows nothing. Main thread only.
class TintmereGradientView : public UIView {
public:
    enum class Transition { None, Animated };
    enum class Repeat { Off, On };

    struct ColorSetting {
        std::vector<UIColor> colors;
        Transition transition;
        Repeat repeat;
    };

    // Turns of the axis per second at speed 1.
    static constexpr double kTurnsPerSecond = 0.05;
    // How far the centre sways at noise 1, in unit coordinates.
    static constexpr double kSway = 0.15;
    static constexpr double kTransitionSeconds = 0.8;
    // A fade shows both lists sampled at this many evenly spaced stops.
    static constexpr int kTransitionStops = 16;

    static std::shared_ptr<TintmereGradientView> create();
    ~TintmereGradientView() override;

    std::string className() const override { return "TintmereGradientView"; }

    double speed() const { return m_speed; }
    void setSpeed(double speed);
    double noise() const { return m_noise; }
    void setNoise(double noise);
    void setColors(std::vector<UIColor> colors, Transition transition, Repeat repeat);

    // What the last setColors was handed, and how many calls there were.
    const std::optional<ColorSetting>& lastColorSetting() const { return m_lastColorSetting; }
    int colorSettingCount() const { return m_colorSettingCount; }

    // The axis's angle in turns, in (-1, 1).
    double turn() const { return m_turn; }
    bool isFading() const { return m_fade.has_value(); }
    bool isMoving() const { return m_displayLink != nullptr; }
    std::shared_ptr<CAGradientLayer> gradientLayer() const;

    void didMoveToWindow() override;

private:
    struct Fade {
        std::vector<RGBAColor> from;
        double elapsed = 0;
    };

    TintmereGradientView();

    void step(double timestamp);
    void advanceTurn(double seconds);
    void show();
    std::vector<RGBAColor> shownColors() const;
    void stopMoving();

    double m_speed = 1;
    double m_noise = 0;
    std::vector<UIColor> m_colors;
    Repeat m_repeat = Repeat::On;
    // Turns made since the last colours, for Repeat::Off.
    double m_turned = 0;
    double m_turn = 0;
    std::optional<Fade> m_fade;
    std::optional<ColorSetting> m_lastColorSetting;
    int m_colorSettingCount = 0;
    std::shared_ptr<CADisplayLink> m_displayLink;
    std::optional<double> m_lastTimestamp;
};
