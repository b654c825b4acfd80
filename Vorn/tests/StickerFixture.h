#pragma once

#include "Vorn/StickerTextView.h"
#include "framework/tests/RootScreenFixture.h"
#include "framework/UIManager.h"

#include <memory>
#include <string>

// A key window whose root screen shows the bundle's root view. JavaScript's
// `mount(props)` places a 390 x 200 sticker view at the top of it and keeps
// its tag in `tag`.
class StickerFixture : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        window->makeKeyAndVisible();
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.mount = (props) => {
                const tag = host.views.create("StickerTextView", props);
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, 0, 390, 200);
                return tag;
            };
        )");
    }

    // Mounts the view and lets its drawing be prepared and installed.
    std::shared_ptr<StickerTextView> mount(const std::string& props)
    {
        const auto tag = run("globalThis.tag = mount(" + props + ")");
        return std::dynamic_pointer_cast<StickerTextView>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }
};
