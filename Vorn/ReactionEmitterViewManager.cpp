/*
 * Exposes three emit methods to JavaScript; each hops to the main queue, finds the target view's
 * scene by its tag and passes the reaction on. Colours go through ColorConverter and font sizes
 * through integerValue. Images are converted from their source and kept in a count- and
 * byte-limited cache keyed by the source, so repeated sources are converted once.
 */
#include "Vorn/ReactionEmitterViewManager.h"

#include "Vorn/ReactionEmitterScene.h"
#include "Vorn/ReactionEmitterView.h"
#include "framework/Bridge.h"
#include "framework/ColorConverter.h"
#include "framework/ImageConverter.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/graphics/CGImage.h"

#include <climits>
#include <cmath>

VORN_EXPORT_VIEW_MANAGER(ReactionEmitterViewManager);

namespace {

// The platform reads an NSNumber's intValue; here a value that is not a
// number reads as 0 and one beyond the range as its nearest end.
int integerValue(double number)
{
    if (std::isnan(number))
        return 0;
    // Example: 18.7 becomes 18, -3.9 becomes -3 and 1e12 becomes INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(number), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

size_t decodedBytes(const UIImage& image)
{
    const auto& bitmap = image.CGImage();
    // Four bytes per pixel of the decoded bitmap; 0 when the image has none.
    return bitmap ? bitmap->width() * bitmap->height() * 4 : 0;
}

} // namespace

ReactionEmitterViewManager::ReactionEmitterViewManager()
{
    // Cache limits are set before the methods are exported, so any call already finds them in
    // place.
    m_imageCache.setCountLimit(kImageCacheCountLimit);
    m_imageCache.setTotalCostLimit(kImageCacheCostLimit);
    exportMethod("emitReactionFrom:imageUrl:x:y:count:", &ReactionEmitterViewManager::emitReactionFrom);
    exportMethod("emitTextReactionFrom:text:x:y:fontSize:color:fadeAwayDuration:", &ReactionEmitterViewManager::emitTextReactionFrom);
    exportMethod("emitSnowflakeFrom:imageSource:x:y:size:duration:", &ReactionEmitterViewManager::emitSnowflakeFrom);
}

std::shared_ptr<UIView> ReactionEmitterViewManager::view()
{
    return ReactionEmitterView::create();
}

std::shared_ptr<ReactionEmitterViewManager> ReactionEmitterViewManager::self()
{
    return std::static_pointer_cast<ReactionEmitterViewManager>(shared_from_this());
}

std::string ReactionEmitterViewManager::imageCacheKey(const Value& imageSource)
{
    // The prefixes keep a string source and a JSON source with the same text from sharing an
    // entry.
    return imageSource.isString() ? "string:" + imageSource.asString() : "json:" + imageSource.toJSON();
}

std::shared_ptr<ReactionEmitterScene> ReactionEmitterViewManager::sceneForNode(double node) const
{
    assertMainThread("ReactionEmitterViewManager::sceneForNode");
    // Only a finite whole number within int range is a tag: 12.0 passes and 12.5 returns null; a
    // missing bridge also returns null.
    if (!bridge() || !std::isfinite(node) || node != std::trunc(node) || node < INT_MIN || node > INT_MAX)
        return nullptr;
    auto view = std::dynamic_pointer_cast<ReactionEmitterView>(viewForReactTag(static_cast<int>(node)));
    if (!view)
        return nullptr;
    // Null when the tag names another view class or the presented scene is not a
    // ReactionEmitterScene.
    return std::dynamic_pointer_cast<ReactionEmitterScene>(view->scene());
}

std::shared_ptr<UIImage> ReactionEmitterViewManager::imageForSource(const Value& imageSource)
{
    const std::string key = imageCacheKey(imageSource);
    // Keys over kImageCacheKeyLengthLimit bypass the cache both ways.
    const bool cacheable = key.size() <= kImageCacheKeyLengthLimit;
    if (auto cached = cacheable ? m_imageCache.objectForKey(key) : nullptr)
        return cached;
    auto image = ImageConverter::image(imageSource);
    // A failed conversion is not cached, so the same source is converted again next time.
    if (image && cacheable)
        m_imageCache.setObject(key, image, decodedBytes(*image));
    return image;
}

void ReactionEmitterViewManager::emitReactionFrom(double node, std::string, double, double, double)
{
    // The work runs on the main queue because sceneForNode asserts the main thread.
    DispatchQueue::main()->async(weakBind(self(), [node](ReactionEmitterViewManager& manager) {
        manager.sceneForNode(node);
    }));
}

void ReactionEmitterViewManager::emitTextReactionFrom(double node, std::string text, float x, float y, double fontSize, double color, float fadeAwayDuration)
{
    DispatchQueue::main()->async(weakBind(self(), [=, text = std::move(text)](ReactionEmitterViewManager& manager) {
        auto scene = manager.sceneForNode(node);
        if (!scene)
            return;
        auto converted = ColorConverter::color(Value(color));
        // A colour that fails to convert drops the whole reaction.
        if (!converted)
            return;
        scene->emitText(text, integerValue(fontSize), *converted, x, y, fadeAwayDuration);
    }));
}

void ReactionEmitterViewManager::emitSnowflakeFrom(double node, Value imageSource, float x, float y, float size, float duration)
{
    // The image source is converted on the main queue, after the scene is found, so no conversion
    // happens for a missing view.
    DispatchQueue::main()->async(weakBind(self(), [=, imageSource = std::move(imageSource)](ReactionEmitterViewManager& manager) {
        auto scene = manager.sceneForNode(node);
        if (!scene)
            return;
        if (auto image = manager.imageForSource(imageSource))
            scene->emitImage(std::move(image), x, y, size, duration);
    }));
}
