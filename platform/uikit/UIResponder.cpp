/*
 * Tracks first-responder status through a weak pointer on the responder's window, so the window
 * never keeps a responder alive.
 */
#include "platform/uikit/UIResponder.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

bool UIResponder::becomeFirstResponder()
{
    assertMainThread("UIResponder::becomeFirstResponder");
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto window = responderWindow();
    if (!window)
        return false;
    UIApplication::FocusChange change;
    // If the current first responder refuses to resign, this responder does not take over.
    if (auto current = window->m_firstResponder.lock(); current && !current->resignFirstResponder())
        return false;
    // The FocusChange object lives until the method returns, spanning both the resignation and
    // this assignment.
    window->m_firstResponder = weak_from_this();
    return true;
}

bool UIResponder::resignFirstResponder()
{
    assertMainThread("UIResponder::resignFirstResponder");
    UIApplication::FocusChange change;
    // Clears the slot only when this responder holds it, and always reports success.
    if (auto window = responderWindow(); window && window->m_firstResponder.lock().get() == this)
        window->m_firstResponder.reset();
    return true;
}

bool UIResponder::isFirstResponder() const
{
    assertMainThread("UIResponder::isFirstResponder");
    auto window = responderWindow();
    return window && window->m_firstResponder.lock().get() == this;
}
