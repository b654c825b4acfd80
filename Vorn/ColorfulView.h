#pragma once

#include "platform/foundation/Value.h"
#include "platform/tintmere/TintmereGradientView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// "ColorfulView": Tintmere's animated multicolour gradient filling the view,
// driven by the `colors`, `speed` and `noise` props. Nothing is made before
// the first `colors` array; from then on the view holds one gradient view for
// its life, and every prop change hands all three values over again, the
// colours with an animated transition and repeating. The `speed` prop sets
// the gradient's noise and `noise` its speed. Main thread only.
class ColorfulView : public UIView {
public:
    static constexpr double kDefaultSpeed = 1.0;
    static constexpr double kDefaultNoise = 1.0;

    static std::shared_ptr<ColorfulView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "ColorfulView"; }

    // None (a null prop) hands 0 over.
    const std::optional<double>& speed() const { return m_speed; }
    void setSpeed(std::optional<double> speed);
    const std::optional<double>& noise() const { return m_noise; }
    void setNoise(std::optional<double> noise);
    // As received. None (a null prop) keeps the colours handed over last.
    const std::optional<Value::Array>& colors() const { return m_colors; }
    void setColors(std::optional<Value::Array> colors);
    // `colors` as colours, none until it was first an array. An element that
    // is no colour is left out.
    const std::optional<std::vector<UIColor>>& propsColors() const { return m_propsColors; }
    const std::shared_ptr<TintmereGradientView>& gradientView() const { return m_gradientView; }

private:
    explicit ColorfulView(CGRect frame);

    void convertColors();
    void applyProps();
    void makeGradientView();

    std::optional<double> m_speed = kDefaultSpeed;
    std::optional<double> m_noise = kDefaultNoise;
    std::optional<Value::Array> m_colors;
    std::optional<std::vector<UIColor>> m_propsColors;
    std::shared_ptr<TintmereGradientView> m_gradientView;
};
