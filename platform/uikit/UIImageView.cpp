/*
 * Shows an image by handing its bitmap and scale to the view's layer; create sizes the frame from
 * the image's point size before setting it.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/foundation/Dispatch.h"

std::shared_ptr<UIImageView> UIImageView::create(std::shared_ptr<UIImage> image)
{
    auto view = adopt(new UIImageView());
    const CGSize size = image ? image->size() : CGSizeZero;
    view->setFrame(CGRectMake(0, 0, size.width, size.height));
    view->setImage(std::move(image));
    return view;
}

UIImageView::UIImageView()
    : UIView(CGRectZero)
{
}

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    assertMainThread("UIImageView::setImage");
    m_image = std::move(image);
    layer()->setContents(m_image ? m_image->CGImage() : nullptr);
    // Without an image the contents scale goes back to 1.
    layer()->setContentsScale(m_image ? m_image->scale() : 1);
}
