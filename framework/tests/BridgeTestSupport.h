#pragma once

#include "framework/Bridge.h"
#include "framework/tests/TestSupport.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A set-up bridge on virtual time, with JavaScript helpers: `log(...)` keeps
// its arguments in `logged`, and `attempt(f)` runs f and gives back the
// error it threw as "Name: message", or "no error".
class BridgeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        bridge = Bridge::create();
        bridge->setUp();
        run(R"(
            globalThis.logged = [];
            globalThis.log = (...values) => { logged.push(values.length === 1 ? values[0] : values); };
            globalThis.attempt = (f) => { try { f(); return "no error"; } catch (e) { return e.name + ": " + e.message; } };
        )");
    }

    // Evaluates the script, then lets every queue settle.
    Value run(const std::string& script)
    {
        auto value = bridge->evaluate(script);
        env.runUntilIdle();
        return value;
    }

    Value logged() { return bridge->evaluate("logged"); }
    void clearLog() { bridge->evaluate("logged = []"); }

    template <class Module>
    std::shared_ptr<Module> module(const std::string& name)
    {
        return std::dynamic_pointer_cast<Module>(bridge->moduleForName(name));
    }

    TestEnvironment env;
    std::shared_ptr<Bridge> bridge;
};
