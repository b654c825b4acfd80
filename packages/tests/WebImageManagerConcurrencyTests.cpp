/*
 * Checks that the shared web image manager answers each load with exactly one finished callback,
 * off the main thread, carrying an image exactly when the error is empty. It tries file, HTTP and
 * data URLs, plus unusable sources, and checks that the pixel and byte caps in Settings stop
 * images being made. PNG bytes come from cairo and are base64-encoded by hand for data URLs. Files
 * go into a per-process temporary folder that each test creates and removes, and a loopback HTTP
 * server provides two routes. load() runs the test environment until idle and then returns the
 * callbacks collected so far.
 */
#include "packages/WebImageManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

// Encodes a blank ARGB32 surface of the given size as PNG through cairo's stream writer, whose
// callback appends each chunk to the string passed as the closure.
std::string pngBytes(int width, int height)
{
    std::string bytes;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_write_to_png_stream(surface, [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// Standard base64 with '=' padding, taking three input bytes at a time into a 24-bit chunk and
// emitting four characters per chunk.
std::string base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold only 1 or 2 bytes; the missing bytes are shifted in as zeros, so
        // the chunk always spans 24 bits.
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        uint32_t chunk = 0;
        for (size_t j = 0; j < 3; ++j)
            chunk = (chunk << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j)
            text += j <= count ? kAlphabet[(chunk >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}

// What one completion callback received, plus whether it ran on the main thread.
struct Call {
    std::shared_ptr<UIImage> image;
    std::string error;
    bool finished = false;
    bool onMainThread = true;
};

class WebImageManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps separate test processes from sharing files.
        m_folder = std::filesystem::temp_directory_path() / ("vorn-webimage-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::vector<Call> load(const std::string& text)
    {
        // The callback captures both by value, so they stay alive even if it runs after load()
        // returns; the mutex guards against the callback running on another thread.
        auto calls = std::make_shared<std::vector<Call>>();
        auto mutex = std::make_shared<std::mutex>();
        WebImageManager::sharedManager().loadImageWithURL(NSURL::URLWithString(text), WebImageOptions::Default, nullptr,
            [calls, mutex](std::shared_ptr<UIImage> image, const std::string&, const std::string& error, WebImageCacheType, bool finished, const std::shared_ptr<NSURL>&) {
                std::lock_guard lock(*mutex);
                calls->push_back({ std::move(image), error, finished, isMainThread() });
            });
        // The callback must have run by the time the environment is idle; the tests rely on that.
        env.runUntilIdle();
        std::lock_guard lock(*mutex);
        return *calls;
    }

    std::string file(const std::string& name, const std::string& contents)
    {
        const auto path = m_folder / name;
        // Binary mode writes the bytes unchanged; the result is a file URL to the new file.
        std::ofstream(path, std::ios::binary) << contents;
        return "file://" + path.string();
    }

    TestEnvironment env;
    // Only these two paths have routes; any other path, such as /missing.png, is not handled by
    // them.
    LoopbackHTTPServer server { [](httplib::Server& routes) {
        routes.Get("/face.png", [](const httplib::Request&, httplib::Response& response) { response.set_content(pngBytes(8, 4), "image/png"); });
        routes.Get("/text", [](const httplib::Request&, httplib::Response& response) { response.set_content("hello", "text/plain"); });
    } };
    std::filesystem::path m_folder;
};

} // namespace

TEST_F(WebImageManagerTest, CallsBackOnceOffTheMainThreadWithAnImageOrNothing)
{
    const std::string fifo = (m_folder / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string url;
        bool image;
    };
    // Each case pairs a URL with whether an image is expected; only the three well-formed 8x4 PNG
    // sources (file, HTTP and data) expect one.
    const Case cases[] = {
        { file("face.png", pngBytes(8, 4)), true },
        { server.url("/face.png"), true },
        { "data:image/png;base64," + base64(pngBytes(8, 4)), true },
        { server.url("/text"), false },
        { server.url("/missing.png"), false },
        { file("notes.png", "not a picture"), false },
        { "file://" + fifo, false },
        { "file:///dev/zero", false },
        { "file:///nonexistent/face.png", false },
        { "data:image/png;base64,%%%", false },
        { "data:image/png;base64,AAAA", false },
        { "ftp://127.0.0.1/face.png", false },
        { "not a url", false },
    };
    for (const auto& [url, hasImage] : cases) {
        SCOPED_TRACE(url);
        const auto calls = load(url);
        // Exactly one callback is required even when the load fails.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image != nullptr, hasImage) << calls[0].error;
        EXPECT_EQ(calls[0].error.empty(), hasImage);
        EXPECT_TRUE(calls[0].finished);
        EXPECT_FALSE(calls[0].onMainThread);
        if (hasImage) {
            // The decoded image must keep the PNG's pixel size.
            EXPECT_EQ(calls[0].image->size(), CGSizeMake(8, 4));
        }
    }
}

TEST_F(WebImageManagerTest, PicturesOverTheCapsAreNotMade)
{
    const auto url = file("face.png", pngBytes(8, 4));
    // The 8x4 picture is 32 pixels, so a cap of 31 rejects it, whether it is read from a file or
    // over HTTP.
    Settings::shared().imageMaximumPixels = 31;
    EXPECT_FALSE(load(url)[0].image);
    EXPECT_FALSE(load(server.url("/face.png"))[0].image);
    // With the pixel cap now exactly 32, only the byte cap, set one below the PNG's length, can
    // reject it.
    Settings::shared().imageMaximumPixels = 32;
    Settings::shared().imageMaximumBytes = static_cast<double>(pngBytes(8, 4).size()) - 1;
    EXPECT_FALSE(load(url)[0].image);
    EXPECT_FALSE(load(server.url("/face.png"))[0].image);
}
