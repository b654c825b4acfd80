/*
 * Runs the reactions' physics scene: on entering its view it lays a static bar above and below the
 * frame, and the emit methods add texts and images as bodies after trimming the oldest reactions
 * by weight. After each physics step the sweep removes reactions beyond the bar levels, then a few
 * queued text labels get their pictures, reusing cached ones keyed by size, colour and text. A
 * contact between a reaction and a bar removes the reaction, and the first image starts gyroscope
 * updates that tilt gravity sideways.
 */
#include "Vorn/ReactionEmitterScene.h"

#include "Vorn/AttributedLabelNode.h"
#include "Vorn/ReactionSweep.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/WeakBind.h"
#include "platform/graphics/CGImage.h"
#include "platform/services/CMMotionManager.h"
#include "platform/spritekit/SKAction.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKSpriteNode.h"
#include "platform/spritekit/SKTexture.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

namespace {

constexpr double kTextFontSize = 20;
constexpr double kBarHeight = 20;
constexpr double kBarCentreX = -200;
constexpr double kTextBodySide = 50;
constexpr double kGyroUpdateInterval = 0.1;
// Same as the y of m_currentGravity's initial value, so gravity points straight down until a
// gyroscope reading changes dx.
constexpr double kGravityY = -2;
// 2^63: from here on a size no longer fits a 64-bit integer.
constexpr float kLargestSize = 9.2233720368547758e18f;

std::shared_ptr<UIFont> makeTextFont()
{
    if (auto font = UIFont::fontWithName("MuseoSans-900", kTextFontSize))
        return font;
    if (auto rounded = UIFont::systemFontOfSize(kTextFontSize, UIFontWeightRegular, UIFontDescriptorSystemDesign::Rounded))
        return rounded;
    return UIFont::systemFontOfSize(kTextFontSize);
}

double uniform(double low, double high)
{
    return SystemRandomNumberGenerator::shared().uniformDouble(low, high, SystemRandomNumberGenerator::Bounds::HalfOpen);
}

float uniformClosed(float low, float high)
{
    return SystemRandomNumberGenerator::shared().uniformFloat(low, high, SystemRandomNumberGenerator::Bounds::Closed);
}

// Cost of a label's picture for the cache: four bytes per pixel of its bitmap, so 200 by 40 pixels
// costs 32000, and 0 when there is no texture or bitmap.
size_t pictureBytes(const SKSpriteNode& sprite)
{
    const auto& texture = sprite.texture();
    const auto& bitmap = texture ? texture->image()->CGImage() : nullptr;
    return bitmap ? bitmap->width() * bitmap->height() * 4 : 0;
}

// The comparison is >=, so a size of exactly 2^63 also becomes 0.
float usableSize(float size)
{
    if (!std::isfinite(size) || size < 0 || size >= kLargestSize)
        return 0;
    return size;
}

} // namespace

std::shared_ptr<ReactionEmitterScene> ReactionEmitterScene::sceneWithSize(CGSize size)
{
    return std::shared_ptr<ReactionEmitterScene>(new ReactionEmitterScene(size));
}

ReactionEmitterScene::ReactionEmitterScene(CGSize size)
    : SKScene(size)
    , m_textFont(makeTextFont())
{
    // Limits are set before any label is cached, so the first insertion already respects them.
    m_drawnLabels.setCountLimit(kLabelCacheCountLimit);
    m_drawnLabels.setTotalCostLimit(kLabelCacheCostLimit);
}

ReactionEmitterScene::~ReactionEmitterScene() = default;

// shared_from_this needs the scene to be owned by a shared_ptr, which sceneWithSize arranges and
// the protected constructor enforces.
std::shared_ptr<ReactionEmitterScene> ReactionEmitterScene::self()
{
    return std::static_pointer_cast<ReactionEmitterScene>(shared_from_this());
}

void ReactionEmitterScene::didMoveToView(SKView&)
{
    setBackgroundColor(UIColor::clearColor());
    physicsWorld().setSpeed(0.9999);
    physicsWorld().setContactDelegate(std::weak_ptr<SKPhysicsContactDelegate>(self()));
    physicsWorld().setGravity(CGVector { 0, kGravityY });
    const CGRect bounds = frame();
    // With a frame 800 high the top bar sits at y = 900 and collides only with reactions, while
    // the bottom one at y = -100 keeps its default collision mask.
    addBar(CGRectGetMaxY(bounds) + kBarDistance, reactionsCategory);
    addBar(-kBarDistance, std::nullopt);
}

void ReactionEmitterScene::didSimulatePhysics()
{
    // The sweep bounds are the bar levels, so a reaction that slips past a bar without touching it
    // is still removed.
    ReactionSweep::sweep(*this, reactionsCategory, -kBarDistance, CGRectGetMaxY(frame()) + kBarDistance);
    // Drawing comes after the sweep, so texts removed this frame are dropped from the queue
    // instead of being drawn.
    drawWaitingLabels();
}

// Stops at the first label still in this scene; labels behind it that have left stay queued until
// they reach the front.
void ReactionEmitterScene::dropLeftLabels()
{
    while (!m_waitingLabels.empty()) {
        auto label = m_waitingLabels.front().label.lock();
        if (label && label->parent().get() == this)
            return;
        m_waitingLabels.pop_front();
    }
}

void ReactionEmitterScene::drawWaitingLabels()
{
    size_t drawn = 0;
    while (drawn < kLabelsDrawnPerFrame) {
        // After this call the front label is alive and parented to the scene, so the label below
        // needs no null check.
        dropLeftLabels();
        if (m_waitingLabels.empty())
            return;
        const WaitingLabel waiting = std::move(m_waitingLabels.front());
        m_waitingLabels.pop_front();
        auto label = waiting.label.lock();
        // One drawn since it was thrown serves it too.
        if (auto same = waiting.cacheKey.empty() ? nullptr : m_drawnLabels.objectForKey(waiting.cacheKey)) {
            label->showPictureOf(*same);
            continue;
        }
        label->draw();
        ++drawn;
        if (!waiting.cacheKey.empty())
            m_drawnLabels.setObject(waiting.cacheKey, label->copy(), pictureBytes(*label));
    }
}

// Returns the child count when no reaction is present, so reactionCount then gives 0; this relies
// on reactions being the last children.
size_t ReactionEmitterScene::firstReactionIndex() const
{
    const auto& all = children();
    const auto first = std::find_if(all.begin(), all.end(), [](const std::shared_ptr<SKNode>& child) {
        return child->physicsBody() && child->physicsBody()->categoryBitMask() == reactionsCategory;
    });
    return static_cast<size_t>(first - all.begin());
}

size_t ReactionEmitterScene::reactionCount() const
{
    return children().size() - firstReactionIndex();
}

// Example: 49 texts and 5 images weigh 495; a new text needs 10, giving 505 over 500, so the
// oldest is removed; if it is a text the sum drops to 485 and 495 fits.
void ReactionEmitterScene::makeRoomForOneMore(Kind kind)
{
    // What costs is being pushed by other reactions, as texts are.
    const auto weight = [](const SKNode& reaction) {
        const auto& body = reaction.physicsBody();
        // Texts keep the default collision mask, which includes reactionsCategory, while images
        // collide only with floorCategory, so only texts weigh kTextWeight.
        return body && (body->collisionBitMask() & reactionsCategory) ? kTextWeight : 1;
    };
    // Reactions are added after the bars and nothing else, oldest first.
    const size_t first = firstReactionIndex();
    size_t inFlight = 0;
    for (size_t i = first; i < children().size(); ++i)
        inFlight += weight(*children()[i]);
    const size_t needed = kind == Kind::Text ? kTextWeight : 1;
    // The size check stops the loop once every reaction is gone, even if the new one alone would
    // exceed the limit.
    while (inFlight + needed > kMaximumReactions && children().size() > first) {
        auto oldest = children()[first];
        inFlight -= weight(*oldest);
        oldest->removeFromParent();
    }
}

void ReactionEmitterScene::addBar(double y, std::optional<uint32_t> collisionBitMask)
{
    // A frame 400 wide gives a bar 10400 wide centred on x = -200, reaching from -5400 to 5000, so
    // reactions thrown sideways still meet it.
    const CGSize size = CGSizeMake(frame().size.width + kBarExtraWidth, kBarHeight);
    auto bar = SKSpriteNode::spriteNodeWithColor(UIColor::blackColor(), size);
    bar->setPosition(CGPointMake(kBarCentreX, y));
    auto body = SKPhysicsBody::bodyWithRectangleOfSize(size);
    body->setDynamic(false);
    body->setCategoryBitMask(floorCategory);
    // Contact tests with reactions make SpriteKit report the touches that handleContact turns into
    // removals.
    body->setContactTestBitMask(reactionsCategory);
    if (collisionBitMask)
        body->setCollisionBitMask(*collisionBitMask);
    bar->setPhysicsBody(std::move(body));
    addChild(bar);
}

void ReactionEmitterScene::willMoveFromView(SKView&)
{
    // m_gyroInitialized stays set, so a later image does not start the updates again.
    if (m_motionManager)
        m_motionManager->stopGyroUpdates();
}

void ReactionEmitterScene::didBeginContact(SKPhysicsContact& contact)
{
    handleContact(contact);
}

void ReactionEmitterScene::handleContact(SKPhysicsContact& contact)
{
    const auto& a = contact.bodyA();
    const auto& b = contact.bodyB();
    const auto isPair = [](uint32_t first, uint32_t second) { return first == reactionsCategory && second == floorCategory; };
    // Only a reaction meeting a bar counts, in either body order; other contacts are ignored.
    if (!isPair(a->categoryBitMask(), b->categoryBitMask()) && !isPair(b->categoryBitMask(), a->categoryBitMask()))
        return;
    // Both bodies are checked so that only the reaction is removed and the bar stays.
    for (const auto& body : { a, b }) {
        if (body->categoryBitMask() != reactionsCategory)
            continue;
        if (auto node = body->node())
            node->removeFromParent();
    }
}

void ReactionEmitterScene::startGyroIfNeeded()
{
    if (m_gyroInitialized)
        return;
    // The flag is set before the availability check, so a device without a gyroscope creates the
    // manager only once.
    m_gyroInitialized = true;
    m_motionManager = CMMotionManager::create();
    if (!m_motionManager->isGyroAvailable())
        return;
    m_motionManager->setGyroUpdateInterval(kGyroUpdateInterval);
    m_motionManager->startGyroUpdatesToQueue(DispatchQueue::main(), weakBind(self(), [](ReactionEmitterScene& scene, std::optional<CMGyroData> data, std::optional<std::string>) {
        if (data)
            scene.applyGyroData(data->rotationRate.y);
    }));
}

void ReactionEmitterScene::applyGyroData(double rotationRateY)
{
    // A reading that is not a number would stick in the sum for good.
    if (!std::isfinite(rotationRateY))
        return;
    // Readings accumulate into dx and are clamped: 0.8 plus 0.5 gives 1.0; dy keeps its value of
    // -2.
    m_currentGravity.dx = std::clamp(m_currentGravity.dx + rotationRateY, -1.0, 1.0);
    physicsWorld().setGravity(m_currentGravity);
}

void ReactionEmitterScene::emitText(const std::string& text, int fontSize, UIColor color, float x, float y, float fadeAwayDuration)
{
    assertMainThread("ReactionEmitterScene::emitText");
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    makeRoomForOneMore(Kind::Text);
    auto label = labelForText(text, fontSize, color);
    // A duration of 0 leaves the text fully opaque until it is removed.
    if (fadeAwayDuration != 0)
        label->runAction(SKAction::fadeAlphaTo(0, fadeAwayDuration));

    const float top = static_cast<float>(CGRectGetMaxY(frame()));
    // Callers measure y from the top while the scene's y grows upward: with maxY 800, y = 100
    // lands at 700.
    label->setPosition(CGPointMake(x, top - y));
    // The body is a fixed 50-point square whatever the text or font size.
    auto body = SKPhysicsBody::bodyWithRectangleOfSize(CGSizeMake(kTextBodySide, kTextBodySide));
    body->setContactTestBitMask(floorCategory);
    body->setCategoryBitMask(reactionsCategory);
    body->setMass(1);
    label->setPhysicsBody(body);
    addChild(label);

    // dx lies between -72 and 96 and dy between -120 and 0, so every text is pushed down or not at
    // all.
    const double dx = uniform(-60, 80) * uniform(0, 1.2);
    const double dy = -(uniform(50, 100) * uniform(0, 1.2));
    body->applyImpulse(CGVector { dx, dy });
}

std::shared_ptr<AttributedLabelNode> ReactionEmitterScene::labelForText(const std::string& text, int fontSize, UIColor color)
{
    const RGBAColor rgba = color.CGColor();
    std::ostringstream key;
    // Seventeen significant digits keep distinct colour components distinct in the key, and the
    // text goes last so spaces inside it cannot shift the other fields.
    key << std::setprecision(17) << fontSize << ' ' << rgba.red << ' ' << rgba.green << ' ' << rgba.blue << ' ' << rgba.alpha << ' ' << text;
    // Texts over kLabelCacheTextLimit bytes get an empty key and are neither looked up nor stored.
    const std::string cacheKey = text.size() <= kLabelCacheTextLimit ? key.str() : std::string();
    if (auto drawn = cacheKey.empty() ? nullptr : m_drawnLabels.objectForKey(cacheKey))
        return drawn->copy();

    auto label = AttributedLabelNode::create(size());
    NSShadow shadow;
    shadow.shadowBlurRadius = 8;
    shadow.shadowColor = UIColor::colorWithWhite(0, 0.4);
    shadow.shadowOffset = CGSizeMake(2, 0);
    NSStringAttributes attributes;
    attributes.foregroundColor = color;
    // Without a font the attributes carry none.
    attributes.font = m_textFont ? m_textFont->fontWithSize(fontSize) : nullptr;
    attributes.shadow = shadow;
    label->setAttributedString(NSAttributedString::create(text, std::move(attributes)), AttributedLabelNode::Drawing::Later);
    // The labels that left since the last frame go first, so that the
    // waiting list is no longer than the texts in flight.
    dropLeftLabels();
    // The label is held weakly, so the queue does not keep a removed text alive.
    m_waitingLabels.push_back({ label, cacheKey });
    return label;
}

void ReactionEmitterScene::emitImage(std::shared_ptr<UIImage> image, float x, float y, float size, float)
{
    assertMainThread("ReactionEmitterScene::emitImage");
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The gyroscope starts here, on the first image, and never for text alone.
    startGyroIfNeeded();
    makeRoomForOneMore(Kind::Image);
    size = usableSize(size);
    auto sprite = SKSpriteNode::spriteNodeWithTexture(SKTexture::textureWithImage(std::move(image)));
    const float top = static_cast<float>(CGRectGetMaxY(frame()));
    sprite->setPosition(CGPointMake(x, top - y));
    // The sprite's side is truncated while the body's radius is not: size 24.7 gives a 24-point
    // sprite with a 12.35 radius.
    const double side = std::trunc(size);
    sprite->setSize(CGSizeMake(side, side));

    auto body = SKPhysicsBody::bodyWithCircleOfRadius(size * 0.5f);
    body->setDynamic(true);
    body->setMass(1);
    body->setLinearDamping(4);
    body->setAngularDamping(1);
    body->setRestitution(0.1);
    body->setFriction(1);
    body->setCategoryBitMask(reactionsCategory);
    body->setContactTestBitMask(floorCategory);
    // Images collide only with the bars' category, so they fall through one another.
    body->setCollisionBitMask(floorCategory);
    body->setVelocity(CGVector { uniformClosed(-3, 3), -2 });
    // Spin is up to 0.3 pi radians per second either way.
    body->setAngularVelocity(static_cast<double>(uniformClosed(-0.3f, 0.3f)) * std::numbers::pi);
    sprite->setPhysicsBody(std::move(body));
    addChild(sprite);
}
