#pragma once

#include "framework/Bridge.h"
#include "framework/JavaScriptRuntime.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// One bridge for the whole run, with the view helpers and "simpleJsi" installed, and a way to
// run a benchmark's loop on its JavaScript thread.
class BenchBridge {
public:
    static BenchBridge& shared()
    {
        static auto* bench = new BenchBridge;
        return *bench;
    }

    Value evaluate(const std::string& script) { return m_bridge->evaluate(script); }
    const std::shared_ptr<Bridge>& bridge() const { return m_bridge; }

    // Runs `body` on the JavaScript thread and waits for it.
    void runOnJSThread(const std::function<void(JavaScriptRuntime&)>& body)
    {
        auto done = std::make_shared<Done>();
        m_bridge->runOnJSThread([&body, done](JavaScriptRuntime& runtime) {
            body(runtime);
            done->finish();
        });
        done->wait();
    }

private:
    struct Done {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;

        void finish()
        {
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        }
        void wait()
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return done; });
        }
    };

    BenchBridge()
        : m_bridge(Bridge::create())
    {
        m_bridge->setUp();
        m_bridge->evaluate("host.modules.JsiViewHelpers.install(); host.modules.SimpleJsi.install()");
    }

    std::shared_ptr<Bridge> m_bridge;
};
