/*
 * Runs the rising-reaction physics. When presented, the scene sets upward gravity, places a static
 * bar above its top edge and loads its view's picture: the emoji drawn locally, or an image
 * fetched through WebImageManager. It then drops a burst of physics sprites below the bottom edge,
 * which bar contacts and the per-frame sweep remove. The one pending download lives in m_download,
 * and its completion reaches the scene only through a weak reference on the main queue.
 */
#include "Vorn/ReactionScene.h"

#include "Vorn/ReactionSweep.h"
#include "Vorn/ReactionView.h"
#include "packages/WebImageManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakBind.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIGraphicsImageRenderer.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// The bar is the scene's width plus this, centred at kBarCentreX: for a 400-point-wide scene it
// spans x from -900 to 500.
constexpr double kBarExtraWidth = 1000;
constexpr double kBarHeight = 20;
constexpr double kBarCentreX = -200;
constexpr float kPi = 3.1415925f;

float uniform(float low, float high)
{
    return SystemRandomNumberGenerator::shared().uniformFloat(low, high, SystemRandomNumberGenerator::Bounds::HalfOpen);
}

// An optional sign, then one or more decimal digits and nothing else,
// within 64 bits.
std::optional<int64_t> decimalInteger(const std::string& text)
{
    // The sign is set aside so the digit check sees only digits: "+42" gives 42, while "12a", "-"
    // and "+-5" give none.
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parsed with its sign so that the lowest value fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    // A value beyond 64 bits, such as twenty nines, fails with an out-of-range error and gives
    // none; the end check rejects a partial parse.
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::shared_ptr<UIImage> emojiImage(const std::string& text, UIColor background, float fontSize)
{
    NSStringAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(fontSize);
    if (!attributes.font)
        return nullptr;
    auto string = NSAttributedString::create(text, std::move(attributes));
    const CGSize size = string->size();
    return UIGraphicsImageRenderer(size, {}).imageWithActions([&](UIGraphicsImageRendererContext& context) {
        // The background is filled before the text, so a clear colour leaves the glyphs on
        // transparency.
        context.CGContext().setFillColor(background.CGColor());
        context.CGContext().fillRect(CGRectMake(0, 0, size.width, size.height));
        string->drawAtPoint(CGPointMake(0, 0));
    });
}

int64_t ReactionScene::burstCount(const std::string& imageUrl)
{
    auto url = NSURL::URLWithString(imageUrl);
    auto components = url ? NSURLComponents::componentsWithURL(*url) : nullptr;
    if (!components)
        return kDefaultCount;
    // Only the first item named count decides: "a.png?count=3&count=9" gives 3, "?count=abc" and
    // "?count=" give 24, and "?count=-3" gives -3, which spawnReactions then drops.
    for (const auto& item : components->queryItems()) {
        if (item.name != "count")
            continue;
        if (!item.value || item.value->empty())
            return kDefaultCount;
        return decimalInteger(*item.value).value_or(kDefaultCount);
    }
    return kDefaultCount;
}

std::shared_ptr<ReactionScene> ReactionScene::sceneWithSize(CGSize size)
{
    // The constructor is protected, so std::make_shared cannot reach it; the scene must still be
    // owned by a shared_ptr for self() to work.
    return std::shared_ptr<ReactionScene>(new ReactionScene(size));
}

ReactionScene::ReactionScene(CGSize size)
    : SKScene(size)
{
}

ReactionScene::~ReactionScene()
{
    cancelDownload();
}

void ReactionScene::willMoveFromView(SKView&)
{
    cancelDownload();
}

void ReactionScene::cancelDownload()
{
    // Clearing the member before cancelling makes a second call, as from willMoveFromView and then
    // the destructor, do nothing.
    if (auto download = std::exchange(m_download, nullptr))
        download->cancel();
}

std::shared_ptr<ReactionScene> ReactionScene::self()
{
    return std::static_pointer_cast<ReactionScene>(shared_from_this());
}

void ReactionScene::didMoveToView(SKView&)
{
    setBackgroundColor(UIColor::clearColor());
    physicsWorld().setSpeed(0.9999);
    physicsWorld().setContactDelegate(std::weak_ptr<SKPhysicsContactDelegate>(self()));
    // Positive y gravity pulls upward, so the sprites rise toward the bar.
    physicsWorld().setGravity(CGVector { 0, 4.4 });

    const CGRect bounds = frame();
    const CGSize barSize = CGSizeMake(bounds.size.width + kBarExtraWidth, kBarHeight);
    // Twice the top edge: with a frame from y 0 to 800 the bar sits at y 1600.
    const double barY = 2 * CGRectGetMaxY(bounds);
    auto bar = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), barSize);
    bar->setPosition(CGPointMake(kBarCentreX, barY));
    auto body = SKPhysicsBody::bodyWithRectangleOfSize(barSize);
    body->setDynamic(false);
    body->setCategoryBitMask(floorCategory);
    // Reports contacts with reaction bodies, which handleContact then removes.
    body->setContactTestBitMask(reactionsCategory);
    bar->setPhysicsBody(std::move(body));
    addChild(bar);

    loadReactions();
}

void ReactionScene::didSimulatePhysics()
{
    // Nothing falls here: only the bar's level above bounds the sweep.
    ReactionSweep::sweep(*this, reactionsCategory, -std::numeric_limits<double>::infinity(), 2 * CGRectGetMaxY(frame()));
}

void ReactionScene::didBeginContact(SKPhysicsContact& contact)
{
    handleContact(contact);
}

void ReactionScene::handleContact(SKPhysicsContact& contact)
{
    // Either body of a contact may be the reaction; the bar's floor category keeps it out of
    // removal.
    for (const auto& body : { contact.bodyA(), contact.bodyB() }) {
        if (body->categoryBitMask() != reactionsCategory)
            continue;
        if (auto node = body->node())
            node->removeFromParent();
    }
}

void ReactionScene::loadReactions()
{
    assertMainThread("ReactionScene::loadReactions");
    // A scene presented in some other view has no props to read and spawns nothing.
    auto view = std::dynamic_pointer_cast<ReactionView>(this->view());
    if (!view)
        return;
    const double size = view->size();
    const std::string emoji = view->emoji();
    const std::string imageUrl = view->imageUrl();

    // With no URL the emoji is drawn at `size` points, and the burst always has kDefaultCount
    // copies.
    if (imageUrl.empty()) {
        auto picture = emojiImage(emoji, UIColor::clearColor(), static_cast<float>(size));
        auto prepared = picture ? picture->imageByPreparingForDisplay() : nullptr;
        if (prepared)
            spawnReactions(std::move(prepared), kDefaultCount);
        return;
    }
    const int64_t count = burstCount(imageUrl);
    std::weak_ptr<ReactionScene> weakScene = self();
    // A reload drops the earlier download so its late burst cannot add to the new one.
    cancelDownload();
    m_download = WebImageManager::sharedManager().loadImageWithURL(NSURL::URLWithString(imageUrl), WebImageOptions::Default, nullptr,
        [weakScene, count](std::shared_ptr<UIImage> image, const std::string&, const std::string&, WebImageCacheType, bool, const std::shared_ptr<NSURL>&) {
            // The scene is only looked at on the main thread: locking it here
            // could make this thread the one that destroys it.
            if (!image)
                return;
            DispatchQueue::main()->async(weakBind(weakScene, [image = std::move(image), count](ReactionScene& scene) {
                scene.spawnReactions(image, count);
            }));
        });
}

void ReactionScene::spawnReactions(std::shared_ptr<UIImage> image, int64_t count)
{
    assertMainThread("ReactionScene::spawnReactions");
    // Zero or negative counts, possible from a URL, spawn nothing; a count of 10000 is cut to
    // kMaximumCount.
    if (count < 1)
        return;
    count = std::min(count, kMaximumCount);
    // One texture is shared by every copy of the burst.
    auto texture = SKTexture::textureWithImage(std::move(image));
    const CGRect bounds = frame();
    // Small bursts stay near the middle: for width 400, a burst of 10 copies lands at x in [40,
    // 360), and one of 11 or more at x in [-80, 480).
    const float spread = count <= 10 ? 0.4f : 0.7f;
    for (int64_t i = 0; i < count; ++i) {
        auto sprite = SKSpriteNode::spriteNodeWithTexture(texture);
        sprite->setScale(uniform(0.4f, 1.1f));
        auto body = SKPhysicsBody::bodyWithCircleOfRadius(sprite->size().width / 2);
        const double x = CGRectGetMidX(bounds) + bounds.size.width * uniform(-spread, spread);
        // Each copy starts below the bottom edge: with height 800 and minY 0, y lies between -240
        // and -40.
        const double y = CGRectGetMinY(bounds) - bounds.size.height * uniform(0.05f, 0.3f);
        sprite->setPosition(CGPointMake(x, y));
        body->setRestitution(1);
        body->setAllowsRotation(true);
        body->setAngularVelocity(uniform(0, 0.2f) * kPi);
        body->setMass(1);
        body->setCategoryBitMask(reactionsCategory);
        // Contact with the bar is what removes a copy; two copies touching each other report no
        // contact.
        body->setContactTestBitMask(floorCategory);
        sprite->setZRotation(uniform(0, 1) * kPi);
        sprite->setPhysicsBody(std::move(body));
        addChild(sprite);
    }
}
