/*
 * Holds the anchor data for a popover: a weakly held view, a rectangle and a bit mask of allowed
 * arrow directions. All are plain reads and writes with no checks.
 */
#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

class UIView;

// Bit flags that can be combined; Any is the four bits together (1 | 2 | 4 | 8).
enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1 << 0,
    UIPopoverArrowDirectionDown = 1 << 1,
    UIPopoverArrowDirectionLeft = 1 << 2,
    UIPopoverArrowDirectionRight = 1 << 3,
    UIPopoverArrowDirectionAny = 0xf,
};

// Where a popover points: its anchor view (held weakly), a rectangle in that
// view's coordinates and the arrow directions allowed (0: no arrow). Main thread.
class UIPopoverPresentationController {
public:
    static std::shared_ptr<UIPopoverPresentationController> create()
    {
        // Built with new since the constructor is private.
        return std::shared_ptr<UIPopoverPresentationController>(new UIPopoverPresentationController);
    }

    std::shared_ptr<UIView> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { m_sourceView = view; }
    CGRect sourceRect() const { return m_sourceRect; }
    void setSourceRect(CGRect rect) { m_sourceRect = rect; }
    unsigned permittedArrowDirections() const { return m_permittedArrowDirections; }
    void setPermittedArrowDirections(unsigned directions) { m_permittedArrowDirections = directions; }

private:
    UIPopoverPresentationController() = default;

    // Weak, so the popover does not keep its anchor view alive; sourceView() turns null once the
    // view is gone.
    std::weak_ptr<UIView> m_sourceView;
    CGRect m_sourceRect = CGRectZero;
    unsigned m_permittedArrowDirections = UIPopoverArrowDirectionAny;
};
