#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

class Bridge;

// The view the bundle's app component renders into: it knows the app key and
// the initial props it was started with and the bridge that runs it.
class RootView : public UIView {
public:
    static std::shared_ptr<RootView> create(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps);

    std::string className() const override { return "RootView"; }
    const std::string& appKey() const { return m_appKey; }
    const Value& initialProps() const { return m_initialProps; }
    std::shared_ptr<Bridge> bridge() const { return m_bridge.lock(); }

protected:
    RootView(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps);

private:
    std::weak_ptr<Bridge> m_bridge;
    std::string m_appKey;
    Value m_initialProps;
};
