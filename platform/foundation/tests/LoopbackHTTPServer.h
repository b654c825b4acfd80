#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

// An HTTP server on a free port of 127.0.0.1, serving the routes set up
// before it starts; unknown paths answer 404.
class LoopbackHTTPServer {
public:
    explicit LoopbackHTTPServer(const std::function<void(httplib::Server&)>& routes)
    {
        routes(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server that has not started listening.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~LoopbackHTTPServer()
    {
        m_server.stop();
        m_thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};
