/*
 * Renders each non-hidden window's layer tree, in the application's window order, into an opaque
 * image context with the main screen's size and scale, then writes it as a PNG through cairo.
 * write uses the configured path. writeEvery replaces any earlier repeating timer with one that
 * writes numbered files, and the destructor invalidates the timer so its callback cannot run on a
 * destroyed writer.
 */
#include "platform/uikit/ScreenshotWriter.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/quartzcore/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>

ScreenshotWriter::ScreenshotWriter(std::string path)
    : m_path(std::move(path))
{
}

ScreenshotWriter::~ScreenshotWriter()
{
    if (m_timer)
        m_timer->invalidate();
}

bool ScreenshotWriter::write() const
{
    return writeTo(m_path);
}

void ScreenshotWriter::writeEvery(double seconds)
{
    if (m_timer)
        m_timer->invalidate();
    // The run loop holds the timer, and this writer outlives the run.
    m_timer = NSTimer::scheduledTimer(seconds, NSTimer::Repeats::Yes, [this](NSTimer&) { writeTo(numberedPath(++m_written)); });
}

std::string ScreenshotWriter::numberedPath(int number) const
{
    const std::filesystem::path path(m_path);
    char suffix[16];
    // Zero-pads to four digits, so 7 gives "-0007"; numbers past 9999 print wider, and the buffer
    // fits any int.
    std::snprintf(suffix, sizeof suffix, "-%04d", number);
    // Example: "dir/shot.png" with 12 gives "dir/shot-0012.png".
    return (path.parent_path() / (path.stem().string() + suffix + path.extension().string())).string();
}

bool ScreenshotWriter::writeTo(const std::string& path)
{
    const auto screen = UIScreen::mainScreen();
    UIGraphicsBeginImageContextWithOptions(screen->bounds().size, CGContext::Opaque::Yes, screen->scale());
    auto context = UIGraphicsGetCurrentContext();
    if (context) {
        for (const auto& window : UIApplication::sharedApplication()->windows())
            if (!window->isHidden())
                LayerRenderer::render(*window->layer(), context->cairo());
    }
    // Without a context no image is made, and the error below reports it.
    auto image = context ? context->makeImage() : nullptr;
    // Ends the context whether or not an image was made, so every begin has its end.
    UIGraphicsEndImageContext();
    if (!image) {
        Console::writeErrorLine("vorn: the screen is too large for a screenshot");
        return false;
    }
    if (cairo_surface_write_to_png(image->surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        Console::writeErrorLine("vorn: cannot write the screenshot " + path);
        return false;
    }
    return true;
}
