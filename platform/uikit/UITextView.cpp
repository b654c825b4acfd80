#include "platform/uikit/UITextView.h"

std::shared_ptr<UITextView> UITextView::create(CGRect frame)
{
    return adopt(new UITextView(frame));
}

UITextView::UITextView(CGRect frame)
    : UIView(frame)
{
}
