/*
 * Makes filling views and, on each layout pass, gives every subview the view's bounds as its
 * frame, so the subviews cover it from its origin.
 */
#include "platform/declarative/FillingView.h"

std::shared_ptr<FillingView> FillingView::create(CGRect frame)
{
    return adopt(new FillingView(frame));
}

void FillingView::layoutSubviews()
{
    UIView::layoutSubviews();
    for (const auto& subview : subviews())
        subview->setFrame(bounds());
}
