#include "platform/uikit/UITextField.h"

std::shared_ptr<UITextField> UITextField::create(CGRect frame)
{
    return adopt(new UITextField(frame));
}

UITextField::UITextField(CGRect frame)
    : UIView(frame)
{
}
