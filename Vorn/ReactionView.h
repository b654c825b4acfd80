#pragma once

#include "platform/spritekit/SKView.h"

#include <optional>
#include <string>

// The rising reactions view: its props are only stored; every bounds
// assignment, even one that repeats the size, presents a fresh transparent
// ReactionScene of the view's size, which reads them and releases a burst.
class ReactionView : public SKView {
public:
    static constexpr double kDefaultSize = 120;

    static std::shared_ptr<ReactionView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "ReactionView"; }
    void didAssignBounds() override;

    virtual const std::string& emoji() const { return m_emoji; }
    virtual void setEmoji(std::string emoji) { m_emoji = std::move(emoji); }
    virtual const std::string& imageUrl() const { return m_imageUrl; }
    virtual void setImageUrl(std::string imageUrl) { m_imageUrl = std::move(imageUrl); }
    virtual double size() const { return m_size; }
    // A reset is the default size.
    virtual void setSize(std::optional<double> size) { m_size = size.value_or(kDefaultSize); }

protected:
    using SKView::SKView;

private:
    std::string m_emoji;
    std::string m_imageUrl;
    double m_size = kDefaultSize;
};
