/*
 * Converts the colour prop into UIColors and hands colours, speed and noise to a gradient view.
 * That view is created on first use and pinned to this view's edges. Each setter stores its value
 * and reapplies everything; the colour setter converts the array first.
 */
#include "Vorn/ColorfulView.h"

#include "framework/ColorConverter.h"
#include "platform/graphics/CIColor.h"
#include "platform/uikit/NSLayoutConstraint.h"

std::shared_ptr<ColorfulView> ColorfulView::create(CGRect frame)
{
    return adopt(new ColorfulView(frame));
}

ColorfulView::ColorfulView(CGRect frame)
    : UIView(frame)
{
}

void ColorfulView::setSpeed(std::optional<double> speed)
{
    m_speed = speed;
    applyProps();
}

void ColorfulView::setNoise(std::optional<double> noise)
{
    m_noise = noise;
    applyProps();
}

void ColorfulView::setColors(std::optional<Value::Array> colors)
{
    m_colors = std::move(colors);
    convertColors();
}

void ColorfulView::convertColors()
{
    if (!m_colors)
        return;
    std::vector<UIColor> colors;
    for (const auto& value : *m_colors) {
        if (auto color = ColorConverter::color(value))
            colors.push_back(*color);
    }
    // An array with no convertible element still yields a present, empty list, and that is enough
    // to create the gradient view.
    m_propsColors = std::move(colors);
    applyProps();
}

void ColorfulView::applyProps()
{
    // Speed and noise set before the first colours are only stored. They are handed over together
    // with those colours.
    if (!m_propsColors)
        return;
    if (!m_gradientView)
        makeGradientView();
    // Crossed on purpose: the values bundles pass are tuned to it.
    m_gradientView->setNoise(m_speed.value_or(0));
    m_gradientView->setSpeed(m_noise.value_or(0));
    std::vector<UIColor> colors;
    for (const auto& color : *m_propsColors) {
        // Each colour is rebuilt from its Core Image red, green, blue and alpha components, so the
        // gradient view gets plain RGBA colours.
        const auto components = CIColor::colorWithCGColor(color.CGColor());
        colors.push_back(UIColor::colorWithRed(components.red(), components.green(), components.blue(), components.alpha()));
    }
    m_gradientView->setColors(std::move(colors), TintmereGradientView::Transition::Animated, TintmereGradientView::Repeat::On);
}

void ColorfulView::makeGradientView()
{
    m_gradientView = TintmereGradientView::create();
    // Constraints, not the autoresizing mask, size the gradient view, so it follows this view's
    // four edges.
    m_gradientView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_gradientView);
    NSLayoutConstraint::activateConstraints({
        m_gradientView->topAnchor().constraintEqualToAnchor(topAnchor()),
        m_gradientView->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        m_gradientView->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        m_gradientView->trailingAnchor().constraintEqualToAnchor(trailingAnchor()),
    });
}
