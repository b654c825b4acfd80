/*
 * Multi-line input view: init puts the wrapping text layer into the view's layer, and each layout
 * refits it to the bounds.
 */
#include "platform/uikit/UITextView.h"

std::shared_ptr<UITextView> UITextView::create(CGRect frame)
{
    return adopt(new UITextView(frame));
}

UITextView::UITextView(CGRect frame)
    : UIView(frame)
    , UITextInput(Lines::Many)
{
}

void UITextView::init()
{
    UIView::init();
    showTextIn(*layer());
}

void UITextView::layoutSubviews()
{
    UIView::layoutSubviews();
    layOutText(bounds());
}
