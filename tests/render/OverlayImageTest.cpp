// A picture for the overlay: the texture holds the pixels given, rows from the
// top, is made anew only for a new size, and a size that does not match the
// pixels leaves no picture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/OverlayImage.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

class OverlayImageTest : public GLTest {};

std::vector<uint32_t> Pattern(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
    return pixels;
}

std::vector<uint32_t> TextureContents(const OverlayImage& image) {
    return ReadTexture(image.Name(), image.Width(), image.Height());
}

TEST_F(OverlayImageTest, HoldsThePixelsGivenAndKeepsItsTextureWhileTheSizeStays) {
    OverlayImage image;
    EXPECT_EQ(image.Name(), 0u);
    ASSERT_TRUE(image.Upload(7, 3, Pattern(7, 3, 1)));
    const unsigned first = image.Name();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_EQ(TextureContents(image), Pattern(7, 3, 1));
    // A pixel of the picture is a pixel on the screen: no blending of neighbours.
    GLint filter = 0;
    glGetTextureParameteriv(first, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    ASSERT_TRUE(image.Upload(7, 3, Pattern(7, 3, 2)));
    EXPECT_EQ(image.Name(), first);
    EXPECT_EQ(TextureContents(image), Pattern(7, 3, 2));

    ASSERT_TRUE(image.Upload(5, 4, Pattern(5, 4, 3)));
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 4);
    EXPECT_EQ(TextureContents(image), Pattern(5, 4, 3));
}

TEST_F(OverlayImageTest, PixelsThatDoNotMatchTheSizeLeaveNoPicture) {
    OverlayImage image;
    ASSERT_TRUE(image.Upload(4, 4, Pattern(4, 4, 1)));
    const unsigned made = image.Name();
    LogCapture log;
    struct Case {
        int width, height;
        size_t pixels;
    } cases[] = {{4, 4, 15}, {0, 4, 0}, {-2, -2, 4}};
    for (const Case& c : cases) {
        EXPECT_FALSE(image.Upload(c.width, c.height, std::vector<uint32_t>(c.pixels, 0u)));
        EXPECT_EQ(image.Name(), 0u);
    }
    EXPECT_FALSE(glIsTexture(made));
    EXPECT_EQ(log.CountAt(Error), std::size(cases));
}

}  // namespace
