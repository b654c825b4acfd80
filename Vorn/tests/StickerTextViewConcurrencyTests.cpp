#include "Vorn/StickerTextView.h"
#include "Vorn/tests/StickerFixture.h"
#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Tells, when released with the sticker it is inside, on which thread that was.
class ReleaseProbe : public UIView {
public:
    static std::shared_ptr<ReleaseProbe> create(std::shared_ptr<std::atomic<int>> offMain) { return adopt(new ReleaseProbe(std::move(offMain))); }
    ~ReleaseProbe() override
    {
        if (!isMainThread())
            ++*m_offMain;
    }

private:
    explicit ReleaseProbe(std::shared_ptr<std::atomic<int>> offMain)
        : UIView(CGRectZero)
        , m_offMain(std::move(offMain))
    {
    }

    std::shared_ptr<std::atomic<int>> m_offMain;
};

class StickerTextViewConcurrencyTest : public StickerFixture { };

// Dropped while its drawing is prepared, the view lives on in the
// preparation's completion, whose reference is then the last one.
TEST_F(StickerTextViewConcurrencyTest, AViewDroppedWhileItsDrawingIsPreparedIsReleasedOnTheMainThread)
{
    auto offMain = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 20; ++round) {
        std::weak_ptr<StickerTextView> view = mount("{}");
        view.lock()->addSubview(ReleaseProbe::create(offMain));
        bridge->evaluate("host.views.update(tag, { text: 'Hi " + std::to_string(round) + "' }); host.views.drop(tag)");
        env.runUntilIdle();
        EXPECT_TRUE(view.expired());
    }
    EXPECT_EQ(*offMain, 0);
}

} // namespace
