#pragma once

#include "platform/foundation/NSCache.h"
#include "platform/graphics/UIFont.h"
#include "platform/spritekit/SKScene.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class AttributedLabelNode;
class CMMotionManager;

// The emitter's physics scene: text reactions drop from where they are
// thrown, image reactions drift down spinning, and each is removed when it
// touches one of the two bars beyond the top and bottom edges, or when it
// has passed a bar's level beside it (checked after each frame). The
// reactions in flight weigh at most kMaximumReactions, an image 1 and a text
// kTextWeight: a new one makes the oldest leave until it fits, as if they had
// fallen past a bar. A text's picture is drawn at the first frame that shows
// it, a few per frame, so texts that leave within the turn that threw them
// are never drawn. From the first image reaction on, the sideways part of
// gravity follows the gyroscope. Main thread only.
class ReactionEmitterScene : public SKScene, public SKPhysicsContactDelegate {
public:
    static constexpr uint32_t floorCategory = 2;
    static constexpr uint32_t reactionsCategory = 4;
    // Each reaction is a body and a picture; a bundle may throw any number
    // of them in one turn.
    static constexpr size_t kMaximumReactions = 500;
    // Texts collide with everything: piled at one point, a frame costs the
    // physics about the square of all the reactions there times the texts,
    // so each text counts as this many.
    static constexpr size_t kTextWeight = 10;
    // Pictures drawn per frame; a text whose turn has not come yet shows
    // nothing, as if it were still to be thrown.
    static constexpr size_t kLabelsDrawnPerFrame = 8;
    // Text reactions thrown again with the same text, size and colour share
    // the picture of the last one drawn: up to this many pictures, bytes of
    // pictures, and bytes of text per picture.
    static constexpr size_t kLabelCacheCountLimit = 32;
    static constexpr size_t kLabelCacheCostLimit = size_t(16) << 20;
    static constexpr size_t kLabelCacheTextLimit = 256;

    static std::shared_ptr<ReactionEmitterScene> sceneWithSize(CGSize size);
    ~ReactionEmitterScene() override;

    bool gyroInitialized() const { return m_gyroInitialized; }
    const std::shared_ptr<CMMotionManager>& motionManager() const { return m_motionManager; }
    CGVector currentGravity() const { return m_currentGravity; }
    // "MuseoSans-900" at 20 points, else the rounded system font, else the system font.
    const std::shared_ptr<UIFont>& textFont() const { return m_textFont; }

    virtual void startGyroIfNeeded();
    virtual void handleContact(SKPhysicsContact& contact);
    // A point that is not finite adds nothing.
    virtual void emitText(const std::string& text, int fontSize, UIColor color, float x, float y, float fadeAwayDuration);
    // A point that is not finite adds nothing; a size that is negative, not
    // finite or beyond a 64-bit integer is taken as 0. `duration` is unused.
    virtual void emitImage(std::shared_ptr<UIImage> image, float x, float y, float size, float duration);

    void didMoveToView(SKView& view) override;
    void willMoveFromView(SKView& view) override;
    void didBeginContact(SKPhysicsContact& contact) override;
    void didSimulatePhysics() override;

    size_t reactionCount() const;

    // Where the bars lie: beyond the edges, centred on x = -200.
    static constexpr double kBarDistance = 100;
    static constexpr double kBarExtraWidth = 10000;

protected:
    explicit ReactionEmitterScene(CGSize size);

private:
    std::shared_ptr<ReactionEmitterScene> self();
    void addBar(double y, std::optional<uint32_t> collisionBitMask);
    void applyGyroData(double rotationRateY);
    // A label showing the text: copied from one drawn before, or to be drawn
    // at the next frame.
    std::shared_ptr<AttributedLabelNode> labelForText(const std::string& text, int fontSize, UIColor color);
    // Draws the oldest undrawn labels still in the scene, up to kLabelsDrawnPerFrame.
    void drawWaitingLabels();
    // Forgets the waiting labels at the front that have left the scene.
    void dropLeftLabels();
    enum class Kind { Text, Image };
    // Removes the oldest reactions until one more of this kind fits.
    void makeRoomForOneMore(Kind kind);
    // Where the reactions begin among the children: after the bars.
    size_t firstReactionIndex() const;

    bool m_gyroInitialized = false;
    std::shared_ptr<CMMotionManager> m_motionManager;
    CGVector m_currentGravity { 0, -2 };
    const std::shared_ptr<UIFont> m_textFont;
    NSCache<std::string, AttributedLabelNode> m_drawnLabels;
    struct WaitingLabel {
        std::weak_ptr<AttributedLabelNode> label;
        // Empty when the text is too long to be cached.
        std::string cacheKey;
    };
    // Oldest first.
    std::deque<WaitingLabel> m_waitingLabels;
};
