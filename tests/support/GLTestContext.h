#pragma once
// One OpenGL 4.3 compatibility context per test process: a hidden SDL2 window
// on the X display (run the tests under xvfb-run), made on first use, shared by
// every test of the executable and never destroyed. It reports the driver's
// OpenGL errors (GL_DEBUG_OUTPUT) and reads pixels back.
//
// Use it through a fixture; both fail loudly, never skip, without a context:
//   GLTest          - the context only;
//   GLServicesTest  - also EngineServices::openGL and ::gpuResources (made once
//                     per process and kept), with ResetState before each test.
// Each fixture fails a test that caused a driver error, unless the test sets
// allowDriverErrors. Example:
//   class SceneRenderTest : public GLServicesTest {};
//   TEST_F(SceneRenderTest, ClearsToRed) {
//       EngineServices::openGL->BindFrameBuffer(myFrameBuffer);
//       ...
//       EXPECT_EQ(ReadPixel(0, 0), (Pixel{255, 0, 0, 255}));
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "math/Vec.h"

class GLTestContext {
public:
    static constexpr int WindowWidth = 320;
    static constexpr int WindowHeight = 180;

    // Makes the context on the first call and keeps it current. Empty when the
    // context exists, else why it could not be made.
    static const std::string& Failure();
    // Errors the driver reported since the context was made, and the last one's text.
    static int DriverErrorCount();
    static const std::string& LastDriverError();
};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool allowDriverErrors = false;  // set by a test that provokes OpenGL errors on purpose

private:
    int driverErrorsAtStart = 0;
};

class GLServicesTest : public GLTest {
protected:
    void SetUp() override;
};

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// Pixels of the framebuffer bound for reading (its read buffer), rows from the
// bottom up, as 8-bit RGBA or as floats (for floating-point targets).
std::vector<Pixel> ReadPixels(int x, int y, int width, int height);
Pixel ReadPixel(int x, int y);
std::vector<Vec4> ReadPixelsFloat(int x, int y, int width, int height);
// The 8-bit RGBA pixels of a 2D texture's first level, rows as stored, each
// packed with red in the low byte.
std::vector<uint32_t> ReadTexture(unsigned texture, int width, int height);
