#include "platform/uikit/UIImage.h"

#include "platform/foundation/TestEnvironment.h"

#include <cairo.h>
#include <gtest/gtest.h>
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
    EXPECT_EQ(cairo_image_surface_get_width(image->CGImage()), 60);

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

TEST_F(UIImageTest, ImagesOfABitmapKeepItAlive)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
    auto image = UIImage::imageWithCGImage(surface, 2);
    cairo_surface_destroy(surface);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(4, 2));
    EXPECT_EQ(image->sourceURL(), "");
    EXPECT_EQ(cairo_surface_status(image->CGImage()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_height(image->CGImage()), 4);

    EXPECT_FALSE(UIImage::imageWithCGImage(nullptr, 1));
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    EXPECT_FALSE(UIImage::imageWithCGImage(broken, 1));
    cairo_surface_destroy(broken);
}
