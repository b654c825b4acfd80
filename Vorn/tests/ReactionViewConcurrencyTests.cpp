#include "Vorn/ReactionScene.h"
#include "Vorn/ReactionView.h"

#include "framework/tests/RootScreenFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"

#include <cairo.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A 390 x 844 rising reactions view over the key window, mounted from
// JavaScript with `mount(props)`.
class ReactionViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        SystemRandomNumberGenerator::shared().seed(5);
        window->makeKeyAndVisible();
        m_folder = std::filesystem::temp_directory_path() / ("vorn-rising-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        picture = m_folder / "heart.png";
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
        cairo_surface_write_to_png(surface, picture.c_str());
        cairo_surface_destroy(surface);
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.mount = (props) => {
                globalThis.tag = host.views.create("ReactionView", props);
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, 0, 390, 844);
            };
        )");
    }

    void TearDown() override
    {
        // Before the server stops: it waits for its handlers to return.
        held.open();
        stalled.open();
        std::filesystem::remove_all(m_folder);
    }

    // A view made in code, its burst read from `imageUrl` at each bounds assignment.
    static std::shared_ptr<ReactionView> viewLoading(const std::string& imageUrl)
    {
        auto view = ReactionView::create();
        view->setImageUrl(imageUrl);
        view->setFrame(CGRectMake(0, 0, 390, 844));
        return view;
    }

    void waitForHeldRequests(int count)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [&] { return m_heldRequests >= count; });
    }

    std::string heartPNG() const
    {
        std::ifstream file(picture, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::shared_ptr<ReactionView> mount(const std::string& props)
    {
        run("mount(" + props + ")");
        return std::dynamic_pointer_cast<ReactionView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("tag").asNumber())));
    }

    static std::vector<std::shared_ptr<SKSpriteNode>> sprites(const SKScene& scene)
    {
        std::vector<std::shared_ptr<SKSpriteNode>> found;
        for (const auto& child : scene.children()) {
            if (child->physicsBody() && child->physicsBody()->categoryBitMask() == ReactionScene::reactionsCategory)
                found.push_back(std::dynamic_pointer_cast<SKSpriteNode>(child));
        }
        return found;
    }

    std::string fileURL(const std::string& query) const { return "file://" + picture.string() + query; }

    std::filesystem::path picture;
    std::filesystem::path m_folder;
    // "/held.png" answers once `held` opens, "/stalled.png" not before the test ends.
    Gate held;
    Gate stalled;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_heldRequests = 0;
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        // A handler that waits holds its thread: enough for every request a test leaves waiting.
        routes.new_task_queue = [] { return new httplib::ThreadPool(64); };
        routes.Get("/heart.png", [this](const httplib::Request&, httplib::Response& response) { response.set_content(heartPNG(), "image/png"); });
        routes.Get("/held.png", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                ++m_heldRequests;
            }
            m_arrived.notify_all();
            held.wait();
            response.set_content(heartPNG(), "image/png");
        });
        routes.Get("/stalled.png", [this](const httplib::Request&, httplib::Response& response) {
            stalled.wait();
            response.set_content(heartPNG(), "image/png");
        });
    } };
};

} // namespace

TEST_F(ReactionViewTest, TheCountComesFromTheURLsFirstCountItemAndIsCapped)
{
    struct Case {
        std::string query;
        size_t copies;
    };
    const Case cases[] = {
        { "?count=5", 5 },
        { "?count=+7", 7 },
        { "?count=abc", 24 },
        { "?count=", 24 },
        { "?count", 24 },
        { "?size=3", 24 },
        { "", 24 },
        { "?count=0", 0 },
        { "?count=-3", 0 },
        { "?count=a&count=8", 24 },
        { "?Count=8", 24 },
        { "?count=1000000000", ReactionScene::kMaximumCount },
        { "?count=99999999999999999999", 24 },
        { "?count=-9223372036854775808", 0 },
    };
    for (const auto& [query, copies] : cases) {
        SCOPED_TRACE(query);
        auto view = mount("{ imageUrl: '" + fileURL(query) + "', emoji: '\\u{1F525}' }");
        ASSERT_TRUE(view->scene());
        EXPECT_EQ(sprites(*view->scene()).size(), copies);
        run("host.views.drop(tag)");
    }
    auto remote = mount("{ imageUrl: '" + server.url("/heart.png?count=3") + "' }");
    EXPECT_EQ(sprites(*remote->scene()).size(), 3u);
}

TEST_F(ReactionViewTest, ADownloadForAReplacedSceneReleasesNothing)
{
    // The first scene's download is held at the server, then let through;
    // its burst is on its way to the main queue when the scene is replaced.
    auto view = viewLoading(server.url("/held.png?count=3"));
    waitForHeldRequests(1);
    dispatch::drainMainQueue();
    held.open();
    ASSERT_FALSE(dispatch::waitUntilQuietOrMainWork()) << "the burst waits on the main queue";
    std::weak_ptr<SKScene> first = view->scene();
    view->setImageUrl(fileURL("?count=4"));
    view->setFrame(CGRectMake(0, 0, 390, 844));
    EXPECT_TRUE(first.expired()) << "nothing holds the replaced scene for its burst";
    env.runUntilIdle();
    EXPECT_EQ(sprites(*view->scene()).size(), 4u) << "only the scene shown gets its burst, and only its own";

    for (const auto& url : { fileURL("?count=4").substr(0, 7) + "/nonexistent.png", std::string("not a url"), server.url("/missing.png") }) {
        SCOPED_TRACE(url);
        auto failed = mount("{ imageUrl: '" + url + "' }");
        EXPECT_EQ(sprites(*failed->scene()).size(), 0u);
        run("host.views.drop(tag)");
    }
}

TEST_F(ReactionViewTest, ReplacedAndDroppedScenesCancelTheirDownloadsSoAStalledURLDelaysNoOtherView)
{
    // More re-frames than there are transfer slots, each starting a
    // download of a URL that never answers; then a view that drops its
    // scene with the view itself.
    auto stalledView = viewLoading(server.url("/stalled.png"));
    for (int i = 0; i < 40; ++i)
        stalledView->setFrame(CGRectMake(0, 0, 390, 844));
    viewLoading(server.url("/stalled.png"));

    // Transfers run on threads of their own and the server answers in
    // real time: the good view's burst must come within a second of it
    // (ten under the sanitizers, which slow every thread down), with the
    // virtual clock standing still. The stalled URL never answers, so a
    // slot it kept would keep the good view waiting for good.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr double kRealSecondsAllowed = 10;
#else
    constexpr double kRealSecondsAllowed = 1;
#endif
    auto good = viewLoading(server.url("/heart.png?count=2"));
    RealClock realTime;
    const TimePoint deadline = saturatingAdd(realTime.now(), durationFromSeconds(kRealSecondsAllowed));
    while (sprites(*good->scene()).empty() && realTime.now() < deadline) {
        dispatch::drainMainQueue();
        std::this_thread::yield();
    }
    EXPECT_EQ(sprites(*good->scene()).size(), 2u);
    EXPECT_EQ(sprites(*stalledView->scene()).size(), 0u);
}
