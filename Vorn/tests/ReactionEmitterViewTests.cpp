/*
 * Tests an emitter view whose scene throws text and picture reactions as physics sprites, through
 * the emitter's module called from JavaScript. SetUp seeds the shared random generator, writes a
 * 12 by 12 PNG into a per-process temporary folder and mounts the emitter over the key window.
 * reactions() then picks the scene's children by their physics category, which leaves the scene's
 * two bars out. Time moves through env.advance, mostly one sixtieth of a second at a time. The
 * tests read positions, textures, the image cache and the scene's gravity.
 */
#include "Vorn/AttributedLabelNode.h"
#include "Vorn/ReactionEmitterScene.h"
#include "Vorn/ReactionEmitterView.h"
#include "Vorn/ReactionEmitterViewManager.h"

#include "framework/tests/RootScreenFixture.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/services/CMMotionManager.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/UIGraphics.h"

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

// A 390 x 844 emitter over the whole key window; JavaScript calls the
// manager's methods as `emitter.<method>(tag, ...)`.
class ReactionEmitterViewTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        // Seed 11 makes the random drift and spin of picture reactions repeat from run to run,
        // which the snowflake test's check that the draws vary relies on.
        SystemRandomNumberGenerator::shared().seed(11);
        window->makeKeyAndVisible();
        // One folder per process id, so test processes running at once do not share pictures;
        // TearDown removes it.
        m_folder = std::filesystem::temp_directory_path() / ("vorn-emitter-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        // A picture for snowflake(); cairo starts image surfaces cleared, so it is fully
        // transparent.
        picture = writePNG("flake.png", 12, 12);
        // Creates the emitter through the host with no props and frames it at 390 by 844 from the
        // top left. The manager module is named emitter and the view's tag is named tag for the
        // calls below.
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.emitter = host.modules.ReactionEmitterViewManager;
            globalThis.tag = host.views.create("ReactionEmitterView", {});
            host.views.insertChild(root, tag, 0);
            host.views.setFrame(tag, 0, 0, 390, 844);
        )");
        // An emitter of another class gives null here, and the ASSERT stops the test.
        view = std::dynamic_pointer_cast<ReactionEmitterView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("tag").asNumber())));
        ASSERT_TRUE(view);
    }

    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Writes an empty ARGB image of the given pixel size to the fixture's folder and returns its
    // path as a string for JavaScript; distinct names give distinct cache keys in the cache test.
    std::string writePNG(const std::string& name, int width, int height)
    {
        const std::string path = (m_folder / name).string();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        return path;
    }

    std::shared_ptr<ReactionEmitterScene> scene() const { return std::dynamic_pointer_cast<ReactionEmitterScene>(view->scene()); }

    // The scene's reactions: its children with the reactions' category.
    std::vector<std::shared_ptr<SKSpriteNode>> reactions() const
    {
        // Children come in the scene's order, which the tests expect to be oldest thrown first;
        // any child without a body or with another category, such as a bar, is left out.
        std::vector<std::shared_ptr<SKSpriteNode>> found;
        for (const auto& child : scene()->children()) {
            if (child->physicsBody() && child->physicsBody()->categoryBitMask() == ReactionEmitterScene::reactionsCategory)
                found.push_back(std::dynamic_pointer_cast<SKSpriteNode>(child));
        }
        return found;
    }

    // Null when the call threw no reaction or when the newest reaction is not a text label.
    std::shared_ptr<AttributedLabelNode> emitText(const std::string& arguments)
    {
        run("emitter.emitTextReactionFrom(tag, " + arguments + ")");
        auto all = reactions();
        return all.empty() ? nullptr : std::dynamic_pointer_cast<AttributedLabelNode>(all.back());
    }

    // rest holds x, y, size and the last argument; the default size of 30.7 has a fraction, so the
    // tests see it dropped from the sprite but kept in the body.
    void snowflake(const std::string& source, const std::string& rest = "195, 400, 30.7, 5")
    {
        run("emitter.emitSnowflakeFrom(tag, " + source + ", " + rest + ")");
    }

    // The emitter as the screen shows it, at the screen's scale.
    std::shared_ptr<CGImage> renderedView() const
    {
        // Three pixels per point and not opaque, so pixels where nothing is drawn keep alpha 0.
        auto context = CGContext::createBitmap(view->bounds().size, 3, CGContext::Opaque::No);
        view->layer()->renderInContext(*context);
        return context->makeImage();
    }

    // Recovers a circular body's radius in points from its area in square meters; a 30.7-point
    // flake gives 15.35.
    static double radius(const SKPhysicsBody& body) { return std::sqrt(body.area() / std::numbers::pi) * SKPhysicsWorld::kPointsPerMeter; }

    std::shared_ptr<ReactionEmitterView> view;
    std::string picture;
    std::filesystem::path m_folder;
};

} // namespace

// The text is thrown at (0, 0) in the view with size 17.9 and no fade; scene y counts up from the
// bottom, so it sits at 844 - 0 = 844.
TEST_F(ReactionEmitterViewTest, ATextReactionFallsAtFullOpacityAndGoesAtTheLowerBar)
{
    auto label = emitText("'Hi!', 0, 0, 17.9, 0xffff0000, 0");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->position(), CGPointMake(0, 844)) << "centred on the top edge";
    EXPECT_EQ(label->layoutSize(), CGSizeMake(390, 844)) << "the label's text is laid out over the scene";
    ASSERT_TRUE(label->attributedString());
    EXPECT_EQ(label->attributedString()->attributes().font->pointSize(), 17) << "the fraction is dropped";
    EXPECT_EQ(label->attributedString()->attributes().font->familyName(), UIFont::kSystemFamilyName) << "no MuseoSans, no rounded design";
    EXPECT_EQ(label->attributedString()->attributes().shadow->shadowBlurRadius, 8);
    // The body's area, scaled from square meters back to square points, is 2500 whatever the text.
    EXPECT_EQ(label->physicsBody()->area() * std::pow(SKPhysicsWorld::kPointsPerMeter, 2), 2500);

    // The text starts at the label's centre line, which is the view's left
    // edge, and is vertically centred on the top edge: half of it shows.
    EXPECT_FALSE(label->texture()) << "drawn for the first frame that shows it";
    label->draw(); // as that frame would, before it moves the label
    view->setAllowsTransparency(true); // redraws the scene as it is
    auto shown = renderedView();
    bool inked = false;
    // Scans row 1 across the first 30 points, which is 90 pixels, for an opaque red pixel.
    for (size_t x = 0; x < 30 * 3 && !inked; ++x)
        inked = shown->colorAt(x, 1).red > 0.9 && shown->colorAt(x, 1).alpha > 0.9;
    EXPECT_TRUE(inked) << "red text right of the left edge, at the top";
    EXPECT_EQ(shown->colorAt(3 * 60, 3 * 20).alpha, 0) << "nothing below the text's lower half";

    // From here only the scene keeps the label, so expiry means it was removed; the loop allows up
    // to 180 frames, or three seconds.
    std::weak_ptr<SKNode> weak = label;
    label.reset();
    double lowest = 844;
    for (int frame = 0; frame < 180 && weak.lock(); ++frame) {
        auto node = weak.lock();
        EXPECT_EQ(node->alpha(), 1);
        EXPECT_LE(node->position().y, lowest) << "falls";
        lowest = node->position().y;
        node.reset();
        env.advance(1.0 / 60);
    }
    EXPECT_TRUE(weak.expired()) << "removed at the lower bar";
    EXPECT_GT(lowest, -100 - 35) << "by touching the bar, not by passing it";
}

// The label's texture against a drawing of its text over the whole layout
// size, as a label as large as the view would hold it: the same pixels where
// the texture lies, and none outside it.
TEST_F(ReactionEmitterViewTest, ATextReactionsPictureHoldsOnlyItsTextWithTheSamePixels)
{
    const std::string texts[] = {
        "Hi!",
        "\\u{1F525}\\u{1F525}",
        "a\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301\\u0301",
        std::string("word ").append(400, 'w'),
        "",
    };
    // The texts are plain text, two emoji, a letter under a pile of combining accents, a long text
    // that wraps, and an empty one that gets no picture.
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        // Fractional coordinates check that the picture still lands on whole pixels.
        auto label = emitText("'" + text + "', 100.3, 400.7, 20, 0xffff0000, 0");
        ASSERT_TRUE(label);
        env.advance(1.0 / 60);
        if (text.empty()) {
            EXPECT_FALSE(label->texture());
            continue;
        }
        const double scale = 3;
        const CGSize box = label->layoutSize();
        // The reference drawing is as large as the layout box and uses the same scale of 3. The
        // text's line starts at the box's centre and is centred vertically, as the label lays it
        // out.
        UIGraphicsBeginImageContextWithOptions(box, CGContext::Opaque::No, scale);
        const double textHeight = label->attributedString()->boundingRectWithSize(box, NSStringDrawingOptions::UsesLineFragmentOrigin).size.height;
        label->attributedString()->drawWithRect(CGRectMake(box.width / 2, (box.height - textHeight) / 2, box.width, textHeight), NSStringDrawingOptions::UsesLineFragmentOrigin);
        auto whole = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
        UIGraphicsEndImageContext();

        ASSERT_TRUE(label->texture());
        auto part = label->texture()->image()->CGImage();
        EXPECT_EQ(label->unscaledSize(), CGSizeMake(part->width() / scale, part->height() / scale)) << "the sprite covers its picture";
        // Where the picture's top left lies in the whole drawing, in pixels.
        const double left = (box.width / 2 - label->anchorPoint().x * label->unscaledSize().width) * scale;
        const double top = (box.height / 2 - (1 - label->anchorPoint().y) * label->unscaledSize().height) * scale;
        ASSERT_NEAR(left, std::round(left), 1e-6);
        ASSERT_NEAR(top, std::round(top), 1e-6);
        const auto x0 = static_cast<size_t>(std::round(left)), y0 = static_cast<size_t>(std::round(top));
        // The picture must fit wholly inside the reference drawing before the pixel walk indexes
        // into it.
        ASSERT_LE(x0 + part->width(), whole->width());
        ASSERT_LE(y0 + part->height(), whole->height());

        // Compares raw 32-bit pixels: every pixel inside the picture must equal the drawing's, and
        // every pixel outside must be zero.
        const auto* wholePixels = cairo_image_surface_get_data(whole->surface());
        const auto* partPixels = cairo_image_surface_get_data(part->surface());
        const auto wholeStride = static_cast<size_t>(cairo_image_surface_get_stride(whole->surface()));
        const auto partStride = static_cast<size_t>(cairo_image_surface_get_stride(part->surface()));
        size_t differing = 0, inkOutside = 0;
        for (size_t y = 0; y < whole->height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(wholePixels + y * wholeStride);
            for (size_t x = 0; x < whole->width(); ++x) {
                const bool inPart = x >= x0 && x < x0 + part->width() && y >= y0 && y < y0 + part->height();
                if (!inPart) {
                    inkOutside += row[x] != 0;
                    continue;
                }
                differing += row[x] != reinterpret_cast<const uint32_t*>(partPixels + (y - y0) * partStride)[x - x0];
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(inkOutside, 0u);
        // The picture covers under a fiftieth of the box, or under half for the long text, whose
        // lines fill much of the box.
        EXPECT_LT(part->width() * part->height(), whole->width() * whole->height() / (text.size() > 100 ? 2 : 50)) << "a picture of the text, not of the view";
    }
}

TEST_F(ReactionEmitterViewTest, AFadingTextReactionFadesOverItsDurationAndKeepsFalling)
{
    // The fade lasts 2 seconds. Alpha is about 0.5 at 1 second and reaches 0 at 2 while the label
    // is still in the scene and falling; the label is gone after 4.
    auto label = emitText("'Bye', 100, 0, 20, 0xff00ff00, 2");
    ASSERT_TRUE(label);
    // Taken gently from here, so the fall outlasts the fade.
    label->physicsBody()->setVelocity(CGVector { 0, 0 });
    env.advance(1.0);
    EXPECT_NEAR(label->alpha(), 0.5, 0.02);
    const double y = label->position().y;
    EXPECT_LT(y, 844);
    env.advance(1.0);
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_TRUE(label->parent()) << "still in the scene";
    EXPECT_LT(label->position().y, y) << "still falling";
    env.advance(2.0);
    EXPECT_FALSE(label->parent());
}

TEST_F(ReactionEmitterViewTest, ImageReactionsDriftDownAndSpinWithinTheirRanges)
{
    // 40 flakes from the same file, thrown at (195, 400) with size 30.7, enough draws to reach
    // near the ends of the ranges.
    for (int i = 0; i < 40; ++i)
        snowflake("'" + picture + "'");
    auto flakes = reactions();
    ASSERT_EQ(flakes.size(), 40u);
    EXPECT_EQ(view->scene()->physicsWorld().gravity().dx, 0);
    double largestSpin = 0, largestDrift = 0;
    for (const auto& flake : flakes) {
        // y 400 in the view is 844 - 400 = 444 in the scene.
        EXPECT_EQ(flake->position(), CGPointMake(195, 444));
        EXPECT_EQ(flake->size(), CGSizeMake(30, 30));
        EXPECT_NEAR(radius(*flake->physicsBody()), 15.35, 1e-4);
        EXPECT_EQ(flake->physicsBody()->collisionBitMask(), ReactionEmitterScene::floorCategory);
        const CGVector velocity = flake->physicsBody()->velocity();
        // Horizontal drift stays within 3 either way, the downward speed is exactly 2, and the
        // spin stays within 0.3 pi either way.
        EXPECT_LE(std::fabs(velocity.dx), 3);
        EXPECT_NEAR(velocity.dy, -2, 1e-6);
        const double spin = flake->physicsBody()->angularVelocity();
        EXPECT_LE(std::fabs(spin), 0.3 * std::numbers::pi + 1e-6);
        largestSpin = std::max(largestSpin, std::fabs(spin));
        largestDrift = std::max(largestDrift, std::fabs(velocity.dx));
    }
    EXPECT_GT(largestSpin, 0.5) << "the draws vary";
    EXPECT_GT(largestDrift, 1.5);
    // One cached image for one path, shared by every sprite.
    EXPECT_EQ(module<ReactionEmitterViewManager>("ReactionEmitterViewManager")->imageCache().count(), 1u);
    EXPECT_EQ(flakes[0]->texture()->image(), flakes[39]->texture()->image()) << "the cached image, converted once";

    env.advance(2.0);
    for (const auto& flake : reactions())
        EXPECT_LT(flake->position().y, 444) << "drifting down";
}

TEST_F(ReactionEmitterViewTest, ATextReactionBouncesOffASnowflakeWithoutMovingIt)
{
    // Two flakes alike, one in the text's way and one aside to compare with.
    snowflake("'" + picture + "'", "195, 400, 30, 5");
    snowflake("'" + picture + "'", "60, 400, 30, 5");
    auto label = emitText("'Hi!', 195, 250, 20, 0xff000000, 0");
    ASSERT_TRUE(label);
    auto flakes = reactions();
    ASSERT_EQ(flakes.size(), 3u);
    // flakes[0], at x 195, is in the text's path, and flakes[1], at x 60, is the control; both are
    // set to the same slow fall with no spin.
    auto hit = flakes[0]->physicsBody(), aside = flakes[1]->physicsBody();
    for (const auto& flake : { hit, aside }) {
        flake->setVelocity(CGVector { 0, -2 });
        flake->setAngularVelocity(0);
    }
    // Thrown down fast so that the label, starting at view y 250, reaches the flake at view y 400
    // within the 40 frames.
    label->physicsBody()->setVelocity(CGVector { 0, -400 });

    bool bounced = false;
    // On each frame the hit flake must match the control's speed, drift and height, so the
    // collision moves only the text; the text's vertical speed rising above -100 counts as the
    // bounce.
    for (int frame = 0; frame < 40; ++frame) {
        env.advance(1.0 / 60);
        ASSERT_NEAR(hit->velocity().dy, aside->velocity().dy, 1e-3) << "frame " << frame;
        ASSERT_NEAR(hit->velocity().dx, 0, 1e-3) << "frame " << frame;
        ASSERT_NEAR(hit->angularVelocity(), 0, 1e-3) << "frame " << frame;
        ASSERT_NEAR(flakes[0]->position().y, flakes[1]->position().y, 0.5) << "frame " << frame;
        bounced = bounced || label->physicsBody()->velocity().dy > -100;
    }
    EXPECT_TRUE(bounced) << "the text met the flake";
}

TEST_F(ReactionEmitterViewTest, GravityFollowsTheGyroscopeFromTheFirstImageOn)
{
    // Gravity's dx stays 0 until a picture reaction is thrown, even while the device rotates.
    auto first = scene();
    CMSimulatedDevice::shared().setRotationRate({ 0, 0.3, 0 });
    emitText("'no gyro yet', 10, 10, 20, 0xff000000, 0");
    env.advance(0.5);
    EXPECT_FALSE(first->gyroInitialized());
    EXPECT_EQ(first->physicsWorld().gravity().dx, 0);
    EXPECT_EQ(first->physicsWorld().gravity().dy, -2);

    // The first picture starts the gyroscope. dx then reaches 0.3 after 0.1 second, is held at 1
    // after more time, and is held at -1 for a rate of -50.
    snowflake("'" + picture + "'");
    EXPECT_TRUE(first->gyroInitialized());
    env.advance(0.1);
    EXPECT_NEAR(first->currentGravity().dx, 0.3, 1e-9);
    env.advance(0.5);
    EXPECT_EQ(first->currentGravity().dx, 1) << "clamped";
    EXPECT_EQ(first->physicsWorld().gravity().dx, 1);
    EXPECT_EQ(first->physicsWorld().gravity().dy, -2);
    CMSimulatedDevice::shared().setRotationRate({ 0, -50, 0 });
    env.advance(0.1);
    EXPECT_EQ(first->physicsWorld().gravity().dx, -1);
    CMSimulatedDevice::shared().setRotationRate({ 0, std::nan(""), 0 });
    env.advance(0.3);
    EXPECT_EQ(first->physicsWorld().gravity().dx, -1) << "a reading that is no number changes nothing";

    // Leaving the view ends the updates; the new scene starts without them.
    auto motion = first->motionManager();
    // Setting the frame, even to the same size, replaces the scene; the old scene's motion manager
    // stops, and the new scene has not started its own.
    run("host.views.setFrame(tag, 0, 0, 390, 844)");
    EXPECT_FALSE(motion->isGyroActive());
    EXPECT_FALSE(scene()->gyroInitialized());

    // With no gyroscope the new scene still initialises and has a motion manager, but gravity's dx
    // stays 0.
    Settings::shared().hasGyroscope = false;
    snowflake("'" + picture + "'");
    env.advance(0.5);
    EXPECT_TRUE(scene()->gyroInitialized());
    EXPECT_TRUE(scene()->motionManager());
    EXPECT_EQ(scene()->physicsWorld().gravity().dx, 0) << "no gyroscope";
}

TEST_F(ReactionEmitterViewTest, ANewBoundsAssignmentReplacesTheSceneAndItsReactions)
{
    snowflake("'" + picture + "'");
    emitText("'x', 10, 10, 20, 0xff000000, 0");
    std::weak_ptr<ReactionEmitterScene> first = scene();
    EXPECT_EQ(reactions().size(), 2u);
    EXPECT_TRUE(view->allowsTransparency());
    EXPECT_EQ(scene()->backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(scene()->physicsWorld().speed(), 0.9999);

    // Same size as before, yet a new scene; the old one is freed with its reactions, and only the
    // two bars remain in the new one.
    run("host.views.setFrame(tag, 0, 0, 390, 844)");
    EXPECT_TRUE(first.expired()) << "the old scene goes with its reactions";
    EXPECT_EQ(reactions().size(), 0u);
    EXPECT_EQ(scene()->size(), CGSizeMake(390, 844));
    EXPECT_EQ(scene()->children().size(), 2u) << "the two bars";
}

TEST_F(ReactionEmitterViewTest, ReactionsThatMissTheBarsGoOnceTheyPassTheirLevel)
{
    // The bars reach from -5395 to 4995; these fall beside them or start
    // beyond them.
    emitText("'wide', 100000, 400, 20, 0xff000000, 0");
    // A text far right and a flake far left fall beside the bars, while two flakes start beyond
    // the bars' levels at view y -5000 and 5000.
    snowflake("'" + picture + "'", "-20000, 400, 30, 0");
    snowflake("'" + picture + "'", "195, -5000, 30, 0");
    snowflake("'" + picture + "'", "195, 5000, 30, 0");
    EXPECT_EQ(reactions().size(), 4u);
    env.advance(1.0 / 60);
    EXPECT_EQ(reactions().size(), 2u) << "the two beyond a bar's level go at the next frame";
    // The two falling beside the bars go only once they pass the bars' level, which happens within
    // 30 seconds.
    env.advance(30.0);
    EXPECT_EQ(reactions().size(), 0u);
}

TEST_F(ReactionEmitterViewTest, SizesThatAreNoUsableNumberGiveAnEmptySprite)
{
    // Negative, not-a-number, infinite and too-large sizes each give a zero-size sprite with the
    // smallest body.
    for (const char* size : { "-30", "NaN", "Infinity", "-Infinity", "1e19", "1e300" }) {
        SCOPED_TRACE(size);
        snowflake("'" + picture + "'", std::string("195, 400, ") + size + ", 0");
        auto flake = reactions().back();
        EXPECT_EQ(flake->size(), CGSizeMake(0, 0));
        EXPECT_LE(radius(*flake->physicsBody()), 0.5) << "the smallest body there is";
    }
    // 9e18 is below the largest 64-bit signed integer, about 9.22e18, and is kept at its
    // single-precision value; 1e19 is above it and counts as unusable.
    snowflake("'" + picture + "'", "195, 400, 9e18, 0");
    EXPECT_EQ(reactions().back()->size().width, static_cast<double>(9e18f)) << "within 64 bits, kept";
}

TEST_F(ReactionEmitterViewTest, TheImageCacheIsBoundedInCountBytesAndKeyLengthAndKeysDictionariesBySortedKeys)
{
    // Two dictionaries with the same keys in a different order share one cache entry; the bare
    // path is a second key.
    auto manager = module<ReactionEmitterViewManager>("ReactionEmitterViewManager");
    snowflake("{ uri: '" + picture + "', scale: 2 }");
    snowflake("{ scale: 2, uri: '" + picture + "' }");
    EXPECT_EQ(manager->imageCache().count(), 1u) << "one key whatever the order";
    EXPECT_EQ(reactions().back()->texture()->image()->scale(), 2);
    snowflake("'" + picture + "'");
    EXPECT_EQ(manager->imageCache().count(), 2u);

    // The count limit plus five small pictures push the oldest entries out, the bare path's among
    // them.
    for (size_t i = 0; i < ReactionEmitterViewManager::kImageCacheCountLimit + 5; ++i)
        snowflake("'" + writePNG("p" + std::to_string(i) + ".png", 4, 4) + "'");
    EXPECT_EQ(manager->imageCache().count(), ReactionEmitterViewManager::kImageCacheCountLimit);
    EXPECT_FALSE(manager->imageCache().objectForKey(ReactionEmitterViewManager::imageCacheKey(Value(picture))));

    // By decoded bytes: 16 MiB each, four fit.
    for (int i = 0; i < 6; ++i)
        snowflake("'" + writePNG("large" + std::to_string(i) + ".png", 2048, 2048) + "'");
    // Four large entries at 16 MiB each make up the whole cost limit, so every small entry has
    // been pushed out.
    EXPECT_EQ(manager->imageCache().totalCost(), ReactionEmitterViewManager::kImageCacheCostLimit);
    EXPECT_EQ(manager->imageCache().count(), 4u);

    // A key past its limit is not kept, and the reaction is still thrown.
    const size_t before = reactions().size();
    const size_t cached = manager->imageCache().count();
    // The padding alone is kImageCacheKeyLengthLimit characters, so the dictionary's key runs past
    // the limit.
    snowflake("{ uri: '" + picture + "', padding: 'x'.repeat(" + std::to_string(ReactionEmitterViewManager::kImageCacheKeyLengthLimit) + ") }");
    EXPECT_EQ(reactions().size(), before + 1);
    EXPECT_EQ(manager->imageCache().count(), cached);
    EXPECT_EQ(manager->imageCache().totalCost(), ReactionEmitterViewManager::kImageCacheCostLimit);
}

TEST_F(ReactionEmitterViewTest, BadInputFromJavaScriptIsSilentOrAClearError)
{
    // A named pipe, which a read would wait on for a writer; throwing it as a picture must still
    // return with no reaction.
    const std::string fifo = (m_folder / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain View, not an emitter, to use as a target tag.
    run("globalThis.plain = host.views.create('View', {}); host.views.insertChild(root, plain, 1);");
    // These calls must neither throw an error nor throw a reaction. They cover a remote picture,
    // tags that are missing, belong to another view, or are fractional or NaN, unusable
    // coordinates or colours, and pictures that are empty, missing, endless devices, remote, of
    // the wrong type, or a pipe.
    const std::string silent[] = {
        "emitter.emitReactionFrom(tag, 'https://example.invalid/a.png?count=5', 1, 2, 3)",
        "emitter.emitTextReactionFrom(99999, 'x', 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(plain, 'x', 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag + 0.5, 'x', 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(NaN, 'x', 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', NaN, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, Infinity, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 1e300, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, 20, NaN, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, 20, 0.5, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, 20, 2 ** 40, 0)",
        "emitter.emitSnowflakeFrom(tag, '', 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, '/nonexistent.png', 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, '/dev/zero', 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, 'file:///dev/urandom', 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, 'https://example.invalid/a.png', 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, {}, 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, 42, 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, null, 1, 2, 30, 0)",
        "emitter.emitSnowflakeFrom(tag, '" + fifo + "', 1, 2, 30, 0)",
    };
    for (const auto& call : silent) {
        SCOPED_TRACE(call);
        EXPECT_EQ(run("attempt(() => " + std::string(call) + ")").asString(), "no error");
        EXPECT_EQ(reactions().size(), 0u);
    }
    EXPECT_EQ(module<ReactionEmitterViewManager>("ReactionEmitterViewManager")->imageCache().count(), 0u) << "failures are not cached";

    // Arguments of the wrong JavaScript type for a coordinate, text, colour or tag, and a call
    // short of arguments, must throw.
    const char* refused[] = {
        "emitter.emitTextReactionFrom(tag, 'x', '1', 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 42, 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, 20, 'red', 0)",
        "emitter.emitSnowflakeFrom('tag', '/a.png', 1, 2, 30, 0)",
        "emitter.emitReactionFrom(tag, 'u', 1, 2)",
    };
    for (const auto& call : refused) {
        SCOPED_TRACE(call);
        EXPECT_NE(run("attempt(() => " + std::string(call) + ")").asString(), "no error");
    }

    // Odd but usable values still throw a reaction.
    const char* usable[] = {
        "emitter.emitTextReactionFrom(tag, '', 1, 2, 20, 0xff000000, 0)",
        "emitter.emitTextReactionFrom(tag, '\\u{1F525}', 1, 2, 1e12, 0xff000000, -1)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, NaN, 0xff000000, NaN)",
        "emitter.emitTextReactionFrom(tag, 'x', 1, 2, -5, -16777216, Infinity)",
    };
    // Empty text, a huge size, NaN size and fade, negative size and colour, and an infinite fade
    // each still throw one more reaction.
    size_t expected = 0;
    for (const auto& call : usable) {
        SCOPED_TRACE(call);
        EXPECT_EQ(run("attempt(() => " + std::string(call) + ")").asString(), "no error");
        EXPECT_EQ(reactions().size(), ++expected);
    }
    // Lets a second of frames run with these odd reactions in flight.
    env.advance(1.0);
}

TEST_F(ReactionEmitterViewTest, TheTextFontFallsBackToTheRoundedSystemFont)
{
    // A new frame builds a new scene, which takes the rounded family from the shared settings; its
    // text font uses that family at 20 points.
    Settings::shared().roundedSystemFontFamily = "DejaVu Sans Mono";
    run("host.views.setFrame(tag, 0, 0, 390, 844)");
    EXPECT_EQ(scene()->textFont()->familyName(), "DejaVu Sans Mono");
    EXPECT_EQ(scene()->textFont()->pointSize(), 20);
}

TEST_F(ReactionEmitterViewTest, ReactionsInFlightWeighAtMostFiveHundredAndTheOldestLeaveFirst)
{
    // Total weight in flight, counting kTextWeight for each text and 1 for each snowflake.
    const auto weight = [&] {
        size_t total = 0;
        for (const auto& reaction : reactions())
            total += std::dynamic_pointer_cast<AttributedLabelNode>(reaction) ? ReactionEmitterScene::kTextWeight : 1;
        return total;
    };
    // Each thrown at its own x, so the ones in flight tell which they are.
    struct Case {
        const char* name;
        std::string kinds; // thrown in turn, again and again: t a text, s a snowflake
        size_t thrown;
        size_t inFlight;
    };
    // How many texts alone fit within kMaximumReactions.
    const size_t textsThatFit = ReactionEmitterScene::kMaximumReactions / ReactionEmitterScene::kTextWeight;
    const Case cases[] = {
        { "snowflakes", "s", 600, ReactionEmitterScene::kMaximumReactions },
        { "texts", "t", 120, textsThatFit },
        { "both", "ts", 300, 91 }, // 45 texts and 46 snowflakes: another text would not fit
        { "a text after snowflakes, then more", std::string(499, 's') + "t", 505, 491 },
    };
    // Each case starts from an empty scene: the reactions are removed and the bars kept.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto& reaction : reactions())
            reaction->removeFromParent();
        const std::string& kinds = test.kinds;
        // kinds is read cyclically, so "ts" alternates text and snowflake starting with a text; x
        // is the throw's index.
        for (size_t i = 0; i < test.thrown; ++i) {
            const std::string x = std::to_string(i);
            if (kinds[i % kinds.size()] == 't')
                run("emitter.emitTextReactionFrom(tag, 'n" + x + "', " + x + ", 400, 20, 0xff000000, 0)");
            else
                snowflake("'" + picture + "'", x + ", 400, 30, 0");
        }
        const auto all = reactions();
        ASSERT_EQ(all.size(), test.inFlight);
        EXPECT_EQ(scene()->reactionCount(), test.inFlight);
        EXPECT_LE(weight(), ReactionEmitterScene::kMaximumReactions);
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->position().x, static_cast<double>(test.thrown - all.size() + i)) << "the latest thrown, oldest first";
        EXPECT_EQ(scene()->children().size(), test.inFlight + 2) << "the bars stay";
    }

    // Holds only a weak reference to the oldest in flight after the last case, so nothing local
    // keeps it once one more is thrown.
    std::weak_ptr<SKNode> gone = reactions().front();
    snowflake("'" + picture + "'");
    EXPECT_TRUE(gone.expired()) << "one more makes the oldest leave, and nothing keeps it";
}

TEST_F(ReactionEmitterViewTest, TextsAreDrawnForTheFrameThatShowsThemAFewPerFrame)
{
    // Thrown texts fly fast: held still, none leaves meanwhile.
    scene()->physicsWorld().setSpeed(0);
    std::vector<std::shared_ptr<AttributedLabelNode>> thrown;
    for (int i = 0; i < 70; ++i) {
        // Calls the scene directly at (195, 400) with no fade; more are thrown than fit, so the
        // first ones leave.
        scene()->emitText("n" + std::to_string(i), 20, UIColor::blackColor(), 195, 400, 0);
        thrown.push_back(std::dynamic_pointer_cast<AttributedLabelNode>(reactions().back()));
    }
    const size_t inFlight = reactions().size();
    ASSERT_EQ(inFlight, ReactionEmitterScene::kMaximumReactions / ReactionEmitterScene::kTextWeight);
    // Texts pushed out before any frame ran; they sit at the front of thrown.
    const size_t left = thrown.size() - inFlight;
    const auto drawn = [&](size_t from, size_t to) {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += thrown[i]->texture() != nullptr;
        return count;
    };
    EXPECT_EQ(drawn(0, thrown.size()), 0u) << "nothing is drawn in the turn that throws them";

    env.advance(1.0 / 60);
    EXPECT_EQ(drawn(left, left + ReactionEmitterScene::kLabelsDrawnPerFrame), ReactionEmitterScene::kLabelsDrawnPerFrame) << "the oldest in flight first";
    EXPECT_EQ(drawn(0, thrown.size()), ReactionEmitterScene::kLabelsDrawnPerFrame);
    // Advances until kLabelsDrawnPerFrame times the number of frames run covers every text in
    // flight.
    for (size_t frame = 1; frame * ReactionEmitterScene::kLabelsDrawnPerFrame < inFlight; ++frame)
        env.advance(1.0 / 60);
    EXPECT_EQ(drawn(left, thrown.size()), inFlight) << "then the rest, a few per frame";
    EXPECT_EQ(drawn(0, left), 0u) << "those that left before their frame are never drawn";
}

TEST_F(ReactionEmitterViewTest, AnEmitterOutOfItsWindowDoesNoPerFrameWork)
{
    snowflake("'" + picture + "'");
    auto flake = reactions().back();
    // Taking the emitter out of its window stops the per-frame sweep and the physics, so a flake
    // thrown beyond the bar's level stays.
    view->removeFromSuperview();
    // Beyond the lower bar's level: a frame would sweep it away.
    snowflake("'" + picture + "'", "195, 5000, 30, 0");
    const CGPoint frozen = flake->position();
    env.advance(2.0);
    EXPECT_EQ(reactions().size(), 2u) << "no sweep";
    EXPECT_EQ(flake->position(), frozen) << "no physics";

    // Back under the root view, one frame sweeps the far flake away and moves the first flake
    // again.
    rootView->addSubview(view);
    env.advance(1.0 / 60);
    EXPECT_EQ(reactions().size(), 1u) << "back in its window, it sweeps at the next frame";
    EXPECT_LT(flake->position().y, frozen.y) << "and falls again";
}

TEST_F(ReactionEmitterViewTest, TextsThrownAgainShareTheirPicture)
{
    // Four texts with the same words: one repeats the first's size and colour at another place and
    // with a fade, one differs only in colour, and one only in size.
    auto first = emitText("'+1', 10, 10, 20, 0xffff0000, 0");
    auto again = emitText("'+1', 200, 300, 20, 0xffff0000, 1");
    auto green = emitText("'+1', 10, 10, 20, 0xff00ff00, 0");
    auto larger = emitText("'+1', 10, 10, 21, 0xffff0000, 0");
    ASSERT_TRUE(first && again && green && larger);
    EXPECT_EQ(again->position(), CGPointMake(200, 544)) << "each where it was thrown";
    EXPECT_TRUE(again->hasActions() && !first->hasActions()) << "each with its own fade";
    // One frame draws them; the repeat shares the first's texture, anchor and size, while the
    // others get their own.
    env.advance(1.0 / 60);
    ASSERT_TRUE(first->texture());
    EXPECT_EQ(again->texture(), first->texture()) << "drawn once";
    EXPECT_EQ(again->anchorPoint(), first->anchorPoint());
    EXPECT_EQ(again->unscaledSize(), first->unscaledSize());
    EXPECT_NE(green->texture(), first->texture());
    EXPECT_NE(larger->texture(), first->texture());
    auto later = emitText("'+1', 10, 10, 20, 0xffff0000, 0");
    EXPECT_EQ(later->texture(), first->texture()) << "one drawn before shows at once";

    // One character past kLabelCacheTextLimit, so the text is not shared and each throw gets its
    // own picture.
    const std::string longText(ReactionEmitterScene::kLabelCacheTextLimit + 1, 'x');
    auto one = emitText("'" + longText + "', 10, 10, 20, 0xffff0000, 0");
    auto two = emitText("'" + longText + "', 10, 10, 20, 0xffff0000, 0");
    env.advance(1.0 / 60);
    ASSERT_TRUE(one->texture());
    EXPECT_NE(one->texture(), two->texture()) << "a long text is drawn each time: its key would be as long";
}
