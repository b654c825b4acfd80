#pragma once

#include <memory>
#include <string>

class NSTimer;

// Writes the screen, as the last display frame showed it, to PNG files at the
// screen's size and scale: every visible window's layer tree, back to front,
// so an alert's window shows over the app's; the screen is black where
// nothing is drawn. Main thread.
class ScreenshotWriter {
public:
    explicit ScreenshotWriter(std::string path);
    ~ScreenshotWriter();

    // To the path; false, having said why on standard error, when the file
    // cannot be written.
    bool write() const;
    // From now on, every `seconds` of clock time, to numbered files beside
    // the path: "shot.png" gives "shot-0001.png", "shot-0002.png", ...
    void writeEvery(double seconds);

private:
    static bool writeTo(const std::string& path);
    std::string numberedPath(int number) const;

    std::string m_path;
    int m_written = 0;
    std::shared_ptr<NSTimer> m_timer;
};
