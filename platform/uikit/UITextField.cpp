/*
 * Single-line input view: init puts the text layer into the view's own layer, and each layout fits
 * it to the bounds.
 */
#include "platform/uikit/UITextField.h"

std::shared_ptr<UITextField> UITextField::create(CGRect frame)
{
    return adopt(new UITextField(frame));
}

UITextField::UITextField(CGRect frame)
    : UIView(frame)
    , UITextInput(Lines::One)
{
}

void UITextField::init()
{
    UIView::init();
    showTextIn(*layer());
}

void UITextField::layoutSubviews()
{
    UIView::layoutSubviews();
    layOutText(bounds());
}
