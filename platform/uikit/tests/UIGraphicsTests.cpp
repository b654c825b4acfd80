/*
 * Exercises the stack of image contexts and the view snapshots drawn through it. Contexts are
 * pushed with UIGraphicsBeginImageContextWithOptions and popped with UIGraphicsEndImageContext.
 * The snapshot tests build a red view with a blue subview, then draw or snapshot it. They read
 * single pixels back through the image's CGImage to check placement, scaling and whether pending
 * layout runs first.
 */
#include "platform/uikit/UIGraphics.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Read-back pixels are compared exactly with these; kClear is what untouched pixels of a
// non-opaque context read as.
constexpr RGBAColor kRed { 1, 0, 0, 1 };
constexpr RGBAColor kBlue { 0, 0, 1, 1 };
constexpr RGBAColor kClear { 0, 0, 0, 0 };

// Colours a subview blue in its layout pass.
class PaintingOnLayoutView : public UIView {
public:
    static std::shared_ptr<PaintingOnLayoutView> create(CGRect frame) { return adopt(new PaintingOnLayoutView(frame)); }
    // Takes the first subview unchecked, so the view must only be laid out once a subview exists;
    // repainting that subview is what tells the two AfterScreenUpdates cases apart.
    void layoutSubviews() override { subviews().front()->setBackgroundColor(UIColor::colorWithCGColor(kBlue)); }

private:
    explicit PaintingOnLayoutView(CGRect frame)
        : UIView(frame)
    {
    }
};

std::shared_ptr<UIView> makeView(CGRect frame, RGBAColor color)
{
    auto view = UIView::create(frame);
    view->setBackgroundColor(UIColor::colorWithCGColor(color));
    return view;
}

// Coordinates are bitmap pixels, not points: at scale 2 a 10 x 5 image is 20 x 10 pixels, so (19,
// 9) is its last pixel.
RGBAColor pixel(const UIImage& image, size_t x, size_t y)
{
    return image.CGImage()->colorAt(x, y);
}

} // namespace

TEST(UIGraphics, ImageContextsStackAndTakeTheScreensScale)
{
    TestEnvironment env;
    Settings::shared().screenScale = 2;
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());

    UIGraphicsBeginImageContextWithOptions({ 10, 5 }, CGContext::Opaque::No, 0);
    auto outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->scale(), 2);
    outer->setFillColor(kRed);
    outer->fillRect(CGRectMake(0, 0, 10, 5));

    // The empty size still pushes an entry, which the next end pops; otherwise that end would pop
    // the outer context and the image read below would be gone.
    UIGraphicsBeginImageContextWithOptions({ 0, 5 }, CGContext::Opaque::No, 1);
    EXPECT_FALSE(UIGraphicsGetCurrentContext()) << "an empty size pushes no usable context";
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();

    auto image = UIGraphicsGetImageFromCurrentImageContext();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(10, 5));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(pixel(*image, 19, 9), kRed);
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    UIGraphicsEndImageContext(); // on an empty stack: nothing
}

TEST(UIViewSnapshot, DrawViewHierarchyScalesTheBoundsIntoTheRect)
{
    TestEnvironment env;
    auto view = makeView(CGRectMake(300, 300, 40, 20), kRed);
    view->setBounds(CGRectMake(10, 10, 40, 20));
    view->addSubview(makeView(CGRectMake(30, 10, 20, 20), kBlue)); // the right half of the bounds

    EXPECT_FALSE(view->drawViewHierarchyInRect(CGRectMake(0, 0, 10, 10), UIView::AfterScreenUpdates::No));
    UIGraphicsBeginImageContextWithOptions({ 100, 100 }, CGContext::Opaque::No, 1);
    // Maps the 40 x 20 bounds, which start at (10, 10), onto 80 x 40 pixels at (20, 20), doubling
    // both axes. Pixel (30, 30) is bounds point (15, 15), red, and (90, 50) is (45, 25), inside
    // the blue subview. (10, 30) and (50, 70) fall outside the rect and stay clear.
    EXPECT_TRUE(view->drawViewHierarchyInRect(CGRectMake(20, 20, 80, 40), UIView::AfterScreenUpdates::No));
    EXPECT_TRUE(view->drawViewHierarchyInRect(CGRectMake(0, 0, 0, 10), UIView::AfterScreenUpdates::No));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(pixel(*image, 30, 30), kRed);
    EXPECT_EQ(pixel(*image, 90, 50), kBlue);
    EXPECT_EQ(pixel(*image, 10, 30), kClear);
    EXPECT_EQ(pixel(*image, 50, 70), kClear);
}

TEST(UIViewSnapshot, AfterScreenUpdatesRunsThePendingLayoutFirst)
{
    TestEnvironment env;
    for (auto after : { UIView::AfterScreenUpdates::No, UIView::AfterScreenUpdates::Yes }) {
        auto container = UIView::create(CGRectMake(0, 0, 10, 10));
        auto view = PaintingOnLayoutView::create(CGRectMake(0, 0, 10, 10));
        container->addSubview(view);
        view->addSubview(makeView(CGRectMake(0, 0, 10, 10), kRed));
        auto snapshot = view->snapshotViewAfterScreenUpdates(after);
        ASSERT_TRUE(snapshot);
        const auto& contents = snapshot->layer()->contents();
        ASSERT_TRUE(contents);
        // Without a layout pass the red subview shows; Yes runs layoutSubviews first, which
        // repaints it blue.
        EXPECT_EQ(contents->colorAt(5, 5), after == UIView::AfterScreenUpdates::Yes ? kBlue : kRed);
    }
}

TEST(UIViewSnapshot, SnapshotsArePlainViewsShowingAnImageAtTheScreensScale)
{
    TestEnvironment env;
    Settings::shared().screenScale = 3;
    auto view = makeView(CGRectMake(50, 60, 20, 10), kRed);
    view->addSubview(makeView(CGRectMake(10, 0, 10, 10), kBlue));
    auto snapshot = view->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->frame(), CGRectMake(0, 0, 20, 10));
    EXPECT_TRUE(snapshot->subviews().empty());
    EXPECT_EQ(snapshot->layer()->contentsScale(), 3);
    const auto& contents = snapshot->layer()->contents();
    ASSERT_TRUE(contents);
    // 20 x 10 points at scale 3 give 60 x 30 pixels; pixel (55, 25) is point (18.3, 8.3), inside
    // the blue subview at x 10...20.
    EXPECT_EQ(contents->width(), 60u);
    EXPECT_EQ(contents->height(), 30u);
    EXPECT_EQ(contents->colorAt(5, 5), kRed);
    EXPECT_EQ(contents->colorAt(55, 25), kBlue);

    // Drawn again, the snapshot shows the same picture.
    auto again = snapshot->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No);
    EXPECT_EQ(again->layer()->contents()->colorAt(55, 25), kBlue);

    EXPECT_FALSE(UIView::create(CGRectMake(0, 0, 0, 10))->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No));
    EXPECT_FALSE(UIView::create(CGRectMake(0, 0, 1e5, 1e5))->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No));
    // Neither refused snapshot leaves a context on the stack.
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
}
