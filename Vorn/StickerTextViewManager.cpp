/*
 * Registers the sticker text view manager, binds `text` and `fontSize` to the view's setters, and
 * creates each view with an empty frame.
 */
#include "Vorn/StickerTextViewManager.h"

#include "Vorn/StickerTextView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(StickerTextViewManager);

StickerTextViewManager::StickerTextViewManager()
{
    exportViewProp("text", &StickerTextView::setText);
    exportViewProp("fontSize", &StickerTextView::setFontSize);
}

std::shared_ptr<UIView> StickerTextViewManager::view()
{
    return StickerTextView::create();
}
