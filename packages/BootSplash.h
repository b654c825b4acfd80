#pragma once

#include <memory>
#include <string>

class UIView;

// The boot-splash package: covers the root view with the named storyboard's
// launch screen until JavaScript hides it.
class BootSplash {
public:
    static void initWithStoryboard(const std::string& storyboardName, const std::shared_ptr<UIView>& rootView);
    // Removes the splash view from the root view it covers, if any.
    static void hide();
    static std::shared_ptr<UIView> splashView();
};
