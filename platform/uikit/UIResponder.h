#pragma once

#include <memory>

class UIWindow;

// The responder chain and first-responder status. Each window has at most one
// first responder; a responder outside any window cannot become it.
class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder() = default;

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
    virtual bool canBecomeFirstResponder() const { return false; }
    // The window's current first responder resigns first.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

protected:
    UIResponder() = default;
    // The window whose first responder this responder would be.
    virtual std::shared_ptr<UIWindow> responderWindow() const { return nullptr; }
};
