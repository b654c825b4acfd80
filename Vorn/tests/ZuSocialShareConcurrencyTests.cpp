/*
 * Tests the imagelink option of share against a loopback HTTP server whose route handlers run on
 * the server's own threads. The pre-routing handler counts every request under m_mutex and
 * notifies m_arrived, so tests can check how many fetches happened and a helper thread can wait
 * until a load has begun. The stalled route blocks on a Gate that only TearDown opens, so a share
 * of that image can finish only through the load timeout. After each share, the sheet is cancelled
 * so the next share does not find one already up.
 */
#include "Vorn/ZuSocialShare.h"

#include "Vorn/tests/SocialShareFixture.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"
#include "platform/graphics/tests/EncodedImages.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// "imagelink" loaded from a server on this machine while the main thread waits.
class ZuSocialShareImageLinkTest : public SocialShareFixture {
protected:
    void TearDown() override
    {
        // Opening the gate first lets a handler thread still blocked in /stalled.png return before
        // the fixture and server are torn down.
        stalled.open();
        SocialShareFixture::TearDown();
    }

    // The sheet's images after sharing `path` of the server as imagelink.
    size_t imagesSharedFrom(const std::string& path)
    {
        // Builds share options whose imagelink is the full server URL for path. The counter then
        // sees one request per call, because each share fetches the link anew.
        run("share('tweet', { imagelink: '" + server.url(path) + "' })");
        auto shown = sheet();
        if (!shown) {
            ADD_FAILURE() << "no sheet for " << path;
            return 0;
        }
        // The count is read before the sheet is dismissed. Cancelling between two transitions
        // clears the sheet, so the next share is not answered not_available.
        const size_t images = shown->images().size();
        transition();
        shown->simulateResult(SLComposeViewControllerResult::Cancelled);
        transition();
        return images;
    }

    int requests()
    {
        // Taken under the same mutex the server's handlers use, since they increment the count
        // from their own threads.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Written on the server's threads; declared first, as its handlers use them until it stops.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_requests = 0;
    Gate stalled;
    const std::string m_png = encoded::png(30, 20);
    const std::string m_jpeg = encoded::jpeg(30, 20);
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        // The pre-routing handler sees every request, including paths with no route such as
        // /missing.png. It returns Unhandled so routing still goes on to the real handler or the
        // not-found response.
        routes.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            {
                std::lock_guard lock(m_mutex);
                ++m_requests;
            }
            m_arrived.notify_all();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes.Get("/image.png", [this](const httplib::Request&, httplib::Response& response) { response.set_content(m_png, "image/png"); });
        routes.Get("/image.jpg", [this](const httplib::Request&, httplib::Response& response) { response.set_content(m_jpeg, "image/jpeg"); });
        routes.Get("/huge.png", [](const httplib::Request&, httplib::Response& response) {
            // A function-local static, so the large encode happens once and is shared by every
            // later request.
            static const std::string huge = encoded::png(4097, 4096); // a column of pixels over UIImage's cap
            response.set_content(huge, "image/png");
        });
        routes.Get("/text", [](const httplib::Request&, httplib::Response& response) { response.set_content("no image", "text/plain"); });
        routes.Get("/large.png", [this](const httplib::Request&, httplib::Response& response) {
            // A valid PNG followed by kMaximumImageBytes zero bytes. The body is longer than the
            // limit by the PNG's own size, although its start decodes.
            response.set_content(m_png + std::string(ZuSocialShare::kMaximumImageBytes, '\0'), "image/png");
        });
        routes.Get("/stalled.png", [this](const httplib::Request&, httplib::Response& response) {
            stalled.wait();
            response.set_content(m_png, "image/png");
        });
    } };
};

TEST_F(ZuSocialShareImageLinkTest, AttachesDecodedImagesAndLeavesOutWhatCannotBeLoadedOrDecoded)
{
    struct Case {
        const char* path;
        size_t images;
    };
    const Case cases[] = {
        { "/image.png", 1 },
        { "/image.jpg", 1 },
        { "/missing.png", 0 },
        { "/text", 0 },
        { "/large.png", 0 },
        { "/huge.png", 0 },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(imagesSharedFrom(testCase.path), testCase.images) << testCase.path;
    // Six cases, six requests: failed, undecodable and oversized loads are each fetched once, and
    // no result is reused between shares.
    EXPECT_EQ(requests(), 6) << "fetched anew each time";
}

TEST_F(ZuSocialShareImageLinkTest, ANamedImageWinsAndTheLinkIsNotFetched)
{
    run("share('tweet', { image: 'share', imagelink: '" + server.url("/image.png") + "' })");
    ASSERT_NE(sheet(), nullptr);
    ASSERT_EQ(sheet()->images().size(), 1u);
    EXPECT_EQ(sheet()->images()[0]->sourceURL(), UIImage::imageNamed("share")->sourceURL());
    // A count of zero shows that the link beside a named image was never fetched.
    EXPECT_EQ(requests(), 0);

    // The same link alone is fetched: the count does see requests.
    transition();
    sheet()->simulateResult(SLComposeViewControllerResult::Cancelled);
    transition();
    EXPECT_EQ(imagesSharedFrom("/image.png"), 1u);
    EXPECT_EQ(requests(), 1);
}

TEST_F(ZuSocialShareImageLinkTest, TheLoadBlocksTheMainQueueSoASecondShareWaitsAndFindsTheSheetUp)
{
    // Both shares run in one script. The first share's load holds the main queue, so the second
    // one starts only after the first sheet is up.
    run("share('tweet', { imagelink: '" + server.url("/image.png") + "' }); share('tweet', { imagelink: '" + server.url("/image.jpg") + "' })");
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->images().size(), 1u);
    EXPECT_EQ(answers(), R"([["not_available"]])");
    // Only /image.png was fetched: a share answered not_available never loads its link.
    EXPECT_EQ(requests(), 1) << "the second share loads nothing";
}

TEST_F(ZuSocialShareImageLinkTest, AStalledImageIsLeftOutAfter10SecondsOnTheHostClock)
{
    // The main thread is the one waiting, so another thread moves the virtual clock.
    std::thread clockMover([this] {
        {
            std::unique_lock lock(m_mutex);
            // Waits until the server has counted a request, which means the main thread is already
            // blocked inside the load.
            m_arrived.wait(lock, [this] { return m_requests > 0; });
        }
        // saturatingAdd keeps now plus the timeout from overflowing. Setting the clock and then
        // releasing work due at that time is what ends the main thread's wait.
        const TimePoint due = saturatingAdd(env.clock().now(), durationFromSeconds(ZuSocialShare::kImageLoadTimeout));
        env.clock().set(due);
        dispatch::releaseDue(due);
    });
    run("share('shareOnFacebook', { text: 'late', imagelink: '" + server.url("/stalled.png") + "' })");
    clockMover.join();
    ASSERT_NE(sheet(), nullptr);
    // The stalled image is left out, but the sheet still shows with its text. The handler stays
    // blocked until TearDown opens the gate.
    EXPECT_TRUE(sheet()->images().empty());
    EXPECT_EQ(sheet()->initialText(), "late");
}

} // namespace
