#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <memory>

// A view that shows an image stretched over its bounds through its layer's
// contents. Main thread.
class UIImageView : public UIView {
public:
    // Sized to the image (zero without one), at the origin.
    static std::shared_ptr<UIImageView> create(std::shared_ptr<UIImage> image);

    std::string className() const override { return "UIImageView"; }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    // Keeps the view's size.
    void setImage(std::shared_ptr<UIImage> image);

private:
    UIImageView();

    std::shared_ptr<UIImage> m_image;
};
