/*
 * Paints a framebuffer bigger than the window, reads it back and turns it into a top-down RGB
 * image, then sends a movie's frame down the same path. All drawing goes through the one OpenGL
 * layer in EngineServices, so the framebuffer bound last decides where a clear lands. The movie
 * test instead redirects the render targets' screen framebuffer, and the frame source fetches the
 * finished picture from there.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "app/FrameRenderer.h"
#include "render/EngineServices.h"
#include "export/MovieFrameSource.h"
#include "system/RgbImage.h"
#include "render/OffscreenTarget.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "support/GLTestContext.h"

namespace {

class OffscreenTargetTest : public GLServicesTest {};

// Draws a movie into render targets, as the production session does.
class MovieRenderer : public FrameRenderer {
public:
    MovieRenderer(MovieNode& movie, RenderTargets& targets) : movie(movie), targets(targets) {}
    void RenderFrame(float timeInBeats) override { movie.Render(targets, timeInBeats); }

private:
    MovieNode& movie;
    RenderTargets& targets;
};

// Larger than the test's window in both directions.
const int WidthPx = 2 * GLTestContext::WindowWidth + 13;
const int HeightPx = 3 * GLTestContext::WindowHeight + 7;

// Rows count from the bottom, as OpenGL does. The scissor test is switched off again because it
// would also clip every later clear.
void ClearRows(int firstRow, int rowCount, uint32_t rgb) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, firstRow, WidthPx, rowCount);
    EngineServices::openGL->Clear(true, false, rgb);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(OffscreenTargetTest, RendersAndReadsBackSizesBeyondTheWindow) {
    ASSERT_GE(OpenGLAPI::MaxRenderSide(), HeightPx);
    OffscreenTarget target(*EngineServices::openGL, *EngineServices::gpuResources, WidthPx,
                           HeightPx);
    ASSERT_TRUE(target.IsComplete());
    EngineServices::openGL->BindFrameBuffer(target.FrameBuffer());
    EngineServices::openGL->SetViewport(0, 0, WidthPx, HeightPx, 0.0f, 1.0f);
    ClearRows(0, HeightPx, 0x204060);
    ClearRows(HeightPx - 1, 1, 0xff0000);  // OpenGL's top row

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(target.ReadPixels(rgba));
    // Four bytes per pixel; the cast makes the product a size_t before it can overflow an int.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(WidthPx) * HeightPx * 4);
    RgbImage image;
    ASSERT_TRUE(RgbImageFromBottomUpRgba(WidthPx, HeightPx, rgba, image));
    // The picture's first row is the top one; the far corner is still painted.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 3),
              (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.end() - 3, image.pixels.end()),
              (std::vector<uint8_t>{0x20, 0x40, 0x60}));
}

TEST_F(OffscreenTargetTest, ConversionRefusesAReadBackOfTheWrongSize) {
    RgbImage image;
    // A 4 x 4 picture needs 4 * 4 * 4 = 64 bytes, so 63 is one short.
    EXPECT_FALSE(RgbImageFromBottomUpRgba(4, 4, std::vector<uint8_t>(63), image));
    // An empty buffer does match 0 * 4 * 4 bytes, so here the zero width itself must be refused.
    EXPECT_FALSE(RgbImageFromBottomUpRgba(0, 4, {}, image));
    EXPECT_EQ(image.widthPx, 0);
}

// The movie's screen is wherever the render targets point: here the target,
// which a movie without clips clears to black.
TEST_F(OffscreenTargetTest, MovieFramesLandInTheTargetInsteadOfTheWindow) {
    const int width = 96, height = 54;
    OffscreenTarget screen(*EngineServices::openGL, *EngineServices::gpuResources, width, height);
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources,
                          Vec2(width, height));
    targets.screenFrameBuffer = screen.FrameBuffer();
    EngineServices::openGL->BindFrameBuffer(screen.FrameBuffer());
    EngineServices::openGL->SetViewport(0, 0, width, height, 0.0f, 1.0f);
    // White in the target and green in the window: the black expected below can then come only
    // from the movie's own clear, and a clear that hits the window shows.
    EngineServices::openGL->Clear(true, true, 0xffffff);
    EngineServices::openGL->BindFrameBuffer(0);
    EngineServices::openGL->Clear(true, true, 0x00ff00);

    MovieNode movie;
    MovieRenderer renderer(movie, targets);
    MovieFrameSource source(renderer, screen);
    RgbImage image;
    ASSERT_TRUE(source.Render(0.0f, image));
    EXPECT_EQ(image.widthPx, width);
    EXPECT_EQ(image.heightPx, height);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(width * height * 3, 0));
    // The frame was rendered into the target, so the window is bound again before its pixel is
    // read.
    EngineServices::openGL->BindFrameBuffer(0);
    EXPECT_EQ(ReadPixel(0, 0), (Pixel{0, 255, 0, 255})) << "the window is left alone";
}

}  // namespace
