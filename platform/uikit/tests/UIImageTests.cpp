/*
 * Tests building UIImages from PNG files and from CGImages. A fixture gives each test a temp
 * folder named after the process id, writes blank PNGs into it with cairo, and removes it
 * afterwards. The checks cover several rules: size is pixel size divided by scale, bad scales fall
 * back to 1, unreadable, non-regular or over-limit files give no image, and synchronous
 * preparation copies the bitmap.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace {

class UIImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("vorn-uiimage-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }

    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
    }

    // Uses EXPECT rather than ASSERT, so a failed write is reported but the path is still returned
    // and the caller carries on.
    std::string writePNG(const std::string& name, int width, int height)
    {
        const std::string path = (m_folder / name).string();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        return path;
    }

    TestEnvironment env;
    std::filesystem::path m_folder;
};

} // namespace

TEST_F(UIImageTest, PNGFilesGiveImagesSizedInPoints)
{
    const std::string path = writePNG("wide.png", 60, 30);
    auto image = UIImage::imageWithContentsOfFile(path, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(20, 10));
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->sourceURL(), "file://" + path);
    ASSERT_TRUE(image->CGImage());
    EXPECT_EQ(image->CGImage()->width(), 60u);

    for (double scale : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ(UIImage::imageWithContentsOfFile(path, scale)->scale(), 1) << scale;
}

TEST_F(UIImageTest, UnreadableFilesGiveNoImage)
{
    std::ofstream(m_folder / "notes.png") << "not a picture";
    EXPECT_FALSE(UIImage::imageWithContentsOfFile((m_folder / "notes.png").string()));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile((m_folder / "missing.png").string()));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(m_folder.string()));
}

TEST_F(UIImageTest, OpaquePNGsAreReadWithAnAlphaChannel)
{
    const std::string path = (m_folder / "opaque.png").string();
    // RGB24 has no alpha channel; after painting green, the last pixel (2, 1) must read back with
    // alpha 1.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 0, 1, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The colour is parenthesised because the commas inside its braces would otherwise split the
    // macro arguments.
    EXPECT_EQ(image->CGImage()->colorAt(2, 1), (RGBAColor { 0, 1, 0, 1 }));
}

TEST_F(UIImageTest, ImagesOfABitmapKeepItAlive)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
    auto bitmap = CGImage::create(surface);
    cairo_surface_destroy(surface);
    auto image = UIImage::imageWithCGImage(bitmap, 2);
    // The caller's surface and bitmap handles are both gone here, so the checks below show the
    // image itself holds the bitmap and a valid cairo surface.
    bitmap.reset();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(4, 2));
    EXPECT_EQ(image->sourceURL(), "");
    EXPECT_EQ(cairo_surface_status(image->CGImage()->surface()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(image->CGImage()->height(), 4u);

    EXPECT_FALSE(UIImage::imageWithCGImage(nullptr, 1));
}

TEST_F(UIImageTest, OnlyRegularFilesWithinTheCapsAreRead)
{
    const std::string fifo = (m_folder / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens this FIFO, so a blocking open for reading would hang the test; the pipe
    // has to be turned away without one.
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(fifo)) << "refused without waiting for a writer";
    // /dev/zero is a character device with no end; like the FIFO and the folder, it is not a
    // regular file.
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/dev/zero"));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(m_folder.string()));

    const std::string path = writePNG("square.png", 40, 40);
    // The pixel cap is inclusive: exactly 40 x 40 = 1600 pixels loads, and 1599 refuses.
    Settings::shared().imageMaximumPixels = 40 * 40;
    EXPECT_TRUE(UIImage::imageWithContentsOfFile(path));
    Settings::shared().imageMaximumPixels = 40 * 40 - 1;
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(path)) << "judged by the header, before decoding";
    Settings::shared().imageMaximumPixels = 40 * 40;
    // The byte cap is a double set one byte under this PNG's size on disk, which is enough to
    // refuse it.
    Settings::shared().imageMaximumBytes = static_cast<double>(std::filesystem::file_size(path)) - 1;
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(path));
}

TEST_F(UIImageTest, PreparingForDisplayCopiesThePixels)
{
    auto image = UIImage::imageWithContentsOfFile(writePNG("small.png", 6, 3), 3);
    auto prepared = image->imageByPreparingForDisplay();
    ASSERT_TRUE(prepared);
    // Unlike the asynchronous path, the synchronous one returns a new CGImage, keeping the size
    // and scale.
    EXPECT_NE(prepared->CGImage(), image->CGImage());
    EXPECT_EQ(prepared->size(), image->size());
    EXPECT_EQ(prepared->scale(), 3);

    // A zero-width surface still yields a UIImage, just one with no pixels to prepare.
    cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 10);
    auto none = UIImage::imageWithCGImage(::CGImage::create(empty), 1);
    cairo_surface_destroy(empty);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->imageByPreparingForDisplay()) << "no pixels to prepare";
}
