/*
 * Built by create through adopt, starting with a zero frame.
 */
#include "platform/uikit/UIRefreshControl.h"

std::shared_ptr<UIRefreshControl> UIRefreshControl::create()
{
    return adopt(new UIRefreshControl);
}

UIRefreshControl::UIRefreshControl()
    : UIView(CGRectZero)
{
}
