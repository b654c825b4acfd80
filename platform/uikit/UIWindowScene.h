#pragma once

#include <memory>
#include <vector>

class UIWindow;

enum class UISceneActivationState { Unattached, ForegroundActive, ForegroundInactive, Background };

// The one scene the application connects at launch. Its windows are those of
// the application that name it as their scene.
class UIWindowScene : public std::enable_shared_from_this<UIWindowScene> {
public:
    static std::shared_ptr<UIWindowScene> create();

    UISceneActivationState activationState() const;
    // Ordered as UIApplication::windows().
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIWindow> keyWindow() const;

private:
    friend class UIApplication;
    UIWindowScene() = default;

    UISceneActivationState m_activationState = UISceneActivationState::Unattached;
};
