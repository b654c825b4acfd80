#pragma once

#include "platform/spritekit/SKScene.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <cstdint>
#include <memory>
#include <string>

// The rising reactions' physics scene: a burst of copies of one picture
// rises from below the bottom edge under upward gravity and each copy is
// removed at the bar a view's height above the top edge (or once it has
// passed the bar's level beside it). A scene that leaves its view or is
// released cancels its download: nobody would see its burst. Main thread
// only.
class WebImageOperation;

class ReactionScene : public SKScene, public SKPhysicsContactDelegate {
public:
    static constexpr uint32_t floorCategory = 2;
    static constexpr uint32_t reactionsCategory = 4;
    static constexpr int64_t kDefaultCount = 24;
    // Every copy of a burst is made at once on the main thread: a count
    // from a URL beyond this would freeze the app.
    static constexpr int64_t kMaximumCount = 500;

    static std::shared_ptr<ReactionScene> sceneWithSize(CGSize size);
    ~ReactionScene() override;

    virtual void loadReactions();
    // At most kMaximumCount copies.
    virtual void spawnReactions(std::shared_ptr<UIImage> image, int64_t count);
    virtual void handleContact(SKPhysicsContact& contact);

    void didMoveToView(SKView& view) override;
    void willMoveFromView(SKView& view) override;
    void didBeginContact(SKPhysicsContact& contact) override;
    void didSimulatePhysics() override;

    // The count a URL asks for: its first query item named "count", as a
    // decimal integer; kDefaultCount when there is none or it is no number.
    static int64_t burstCount(const std::string& imageUrl);

protected:
    explicit ReactionScene(CGSize size);

private:
    std::shared_ptr<ReactionScene> self();
    void cancelDownload();

    std::shared_ptr<WebImageOperation> m_download;
};

// The text drawn on `background` at the system font of `fontSize` points;
// null when the font size gives no font or the text has no width.
std::shared_ptr<UIImage> emojiImage(const std::string& text, UIColor background, float fontSize);
