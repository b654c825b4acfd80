#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

// Calls its callback on the main thread once per frame of the main run loop
// (60 per second of clock time) while added and not paused. Once added, the
// run loop keeps the link alive until invalidate(), which also releases the
// callback and so anything it captured. Main thread only.
class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
public:
    using Callback = std::function<void(CADisplayLink&)>;

    static std::shared_ptr<CADisplayLink> create(Callback callback);
    ~CADisplayLink();

    // To the main run loop, common modes. Adding twice or after invalidate does nothing.
    void addToRunLoop();
    void invalidate();
    bool isValid() const { return m_valid; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);

    // The frame being delivered, the next one, and the time between them.
    // Before the first frame: 0, 0 and 1/60 s.
    double timestamp() const { return m_timestamp; }
    double targetTimestamp() const { return m_targetTimestamp; }
    double duration() const { return 1.0 / RunLoop::kFramesPerSecond; }

    explicit CADisplayLink(Callback callback);

private:
    void deliverFrame(double timestamp, double targetTimestamp);

    Callback m_callback;
    std::shared_ptr<RunLoop::FrameToken> m_token;
    bool m_valid = true;
    bool m_paused = false;
    double m_timestamp = 0;
    double m_targetTimestamp = 0;
};
