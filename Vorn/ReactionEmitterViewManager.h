#pragma once

#include "framework/ViewManager.h"
#include "platform/foundation/NSCache.h"
#include "platform/uikit/UIImage.h"

#include <string>

class ReactionEmitterScene;

// Registers "ReactionEmitterView": no props; JavaScript throws reactions
// into a mounted view through three methods that name it by its tag. The
// methods only hop to the main queue; every failure there is silent.
class ReactionEmitterViewManager : public ViewManager {
public:
    // Converted images are kept for sources used again; the least recently
    // used go past this many, or past this many decoded bytes (one image of
    // the settings' largest, 4096 x 4096 pixels, fits).
    static constexpr size_t kImageCacheCountLimit = 32;
    static constexpr size_t kImageCacheCostLimit = size_t(64) << 20;
    // A source whose key is longer is converted each time, not kept: keys
    // stay small whatever JavaScript sends (a data URL of a small picture
    // still fits).
    static constexpr size_t kImageCacheKeyLengthLimit = 16 << 10;

    ReactionEmitterViewManager();

    std::shared_ptr<UIView> view() override;

    // Accepted and without effect.
    void emitReactionFrom(double node, std::string imageUrl, double x, double y, double count);
    void emitTextReactionFrom(double node, std::string text, float x, float y, double fontSize, double color, float fadeAwayDuration);
    void emitSnowflakeFrom(double node, Value imageSource, float x, float y, float size, float duration);

    NSCache<std::string, UIImage>& imageCache() { return m_imageCache; }
    // The cache key of an image source: a string is its own text, any other
    // value its JSON, whose dictionaries list their keys sorted. A prefix
    // keeps the two kinds apart.
    static std::string imageCacheKey(const Value& imageSource);

private:
    std::shared_ptr<ReactionEmitterViewManager> self();
    // Main thread: the scene of the emitter view with the tag, or null.
    std::shared_ptr<ReactionEmitterScene> sceneForNode(double node) const;
    // The converted image of the source, from the cache when it holds it.
    std::shared_ptr<UIImage> imageForSource(const Value& imageSource);

    NSCache<std::string, UIImage> m_imageCache;
};
