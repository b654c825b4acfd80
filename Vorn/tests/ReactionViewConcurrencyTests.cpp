#include "Vorn/ReactionScene.h"
#include "Vorn/ReactionView.h"

#include "framework/tests/RootScreenFixture.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

    void TearDown() override { std::filesystem::remove_all(m_folder); }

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
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        routes.Get("/heart.png", [this](const httplib::Request&, httplib::Response& response) {
            std::ifstream file(picture, std::ios::binary);
            response.set_content(std::string(std::istreambuf_iterator<char>(file), {}), "image/png");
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
    // Mounting assigns the bounds once (one load); a second assignment
    // replaces the scene before either load has come back.
    run("globalThis.tag = host.views.create('ReactionView', { imageUrl: '" + fileURL("?count=4") + "' }); host.views.insertChild(root, tag, 0);"
        "host.views.setFrame(tag, 0, 0, 390, 844); host.views.setFrame(tag, 0, 0, 390, 844);");
    auto view = std::dynamic_pointer_cast<ReactionView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("tag").asNumber())));
    EXPECT_EQ(sprites(*view->scene()).size(), 4u) << "only the scene shown gets its burst";

    for (const auto& url : { fileURL("?count=4").substr(0, 7) + "/nonexistent.png", std::string("not a url"), server.url("/missing.png") }) {
        SCOPED_TRACE(url);
        auto failed = mount("{ imageUrl: '" + url + "' }");
        EXPECT_EQ(sprites(*failed->scene()).size(), 0u);
        run("host.views.drop(tag)");
    }
}
