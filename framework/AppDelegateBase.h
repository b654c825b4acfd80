#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplicationDelegate.h"

#include <memory>
#include <string>

class Bridge;
class NSURL;
class RootView;

// The framework's application delegate. Its launch handling builds the bridge
// (module registry and JavaScript engine), makes the key window with the root
// view, loads the bundle from bundleURL() and, once it has run, starts the app
// registered under moduleName() with initialProps(). Subclasses set the app
// key and props before calling it, and answer the two questions below.
class AppDelegateBase : public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) override;
    // Hands the URL to JavaScript through the linking manager.
    bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options) override;

    // Where the bundle is; null when there is none, and then nothing is loaded.
    virtual std::shared_ptr<NSURL> bundleURL() = 0;
    // Dresses the newly made root view; by default a white background.
    virtual void customizeRootView(const std::shared_ptr<RootView>& rootView);

    const std::string& moduleName() const { return m_moduleName; }
    void setModuleName(std::string name) { m_moduleName = std::move(name); }
    const Value& initialProps() const { return m_initialProps; }
    void setInitialProps(Value props) { m_initialProps = std::move(props); }

    std::shared_ptr<Bridge> bridge() const { return m_bridge; }
    std::shared_ptr<RootView> rootView() const { return m_rootView; }

private:
    std::string m_moduleName;
    Value m_initialProps = Value::Dictionary {};
    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<RootView> m_rootView;
};
