/*
 * Renders small movies of coloured scenes and reads pixels back from the window to pin down which
 * clip a movie node shows, in which order and at which local time. The fixture owns one movie and
 * the clips connected to it; a test adds clips, renders at a time in beats and compares single
 * pixels. The centre pixel tells which scene was drawn last, and a pixel near the corner tells
 * what a smaller scene left uncovered. Rendering has to come before reading, since the picture is
 * taken from the window after the movie has drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "SceneRenderKit.h"
#include "animation/FloatSplineNode.h"
#include "animation/FloatsToVec3Node.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"

namespace {

using namespace SceneKit;

const Pixel RedPixel{255, 0, 0, 255};
const Pixel GreenPixel{0, 255, 0, 255};
const Pixel BlackPixel{0, 0, 0, 255};
const Pixel MagentaPixel{255, 0, 255, 255};
const Pixel CyanPixel{0, 255, 255, 255};

const int Centre = TargetSize / 2;

// Pixels are stored row by row, so y is multiplied by the row width. Nothing checks the range: x
// and y must both lie from 0 to TargetSize - 1.
Pixel ScreenAt(const std::vector<Pixel>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y * TargetSize + x)];
}

// The defaults describe a clip that is active from beat 0 to 100 on track 0 and clears both
// buffers, so a test sets only what it is about.
struct ClipSettings {
    float start = 0;
    float length = 100;
    float track = 0;
    bool clearColor = true;
    bool clearDepth = true;
    bool copyToSecondary = false;
};

// A movie whose clips are made on request; the picture is read from the window.
class MovieRenderFixture : public SceneRenderTest {
protected:
    // The returned pointer stays valid while more clips are added, because a deque does not move
    // its elements when it grows at the end. The flags become 1 or 0 since their slots hold
    // floats.
    ClipNode* AddClip(SceneNode* scene, const ClipSettings& settings) {
        clips.emplace_back();
        ClipNode* clip = &clips.back();
        clip->scene.Connect(scene);
        clip->startTime.SetDefault(settings.start);
        clip->clipLength.SetDefault(settings.length);
        clip->track.SetDefault(settings.track);
        clip->clearColorBuffer.SetDefault(settings.clearColor ? 1.0f : 0.0f);
        clip->clearDepthBuffer.SetDefault(settings.clearDepth ? 1.0f : 0.0f);
        clip->copyToSecondaryBuffer.SetDefault(settings.copyToSecondary ? 1.0f : 0.0f);
        movie.clips.Connect(clip);
        return clip;
    }

    std::vector<Pixel> RenderFrame(float timeInBeats) {
        movie.Render(Targets(), timeInBeats);
        return ReadScreen();
    }

    // Declared before the movie, so the movie is destroyed first, while the clips connected to it
    // still exist.
    std::deque<ClipNode> clips;
    MovieNode movie;
};

TEST_F(MovieRenderFixture, ClipIsShownFromItsStartUntilItsEnd) {
    ColorScene red(Vec4(1, 0, 0, 1));
    ClipSettings settings;
    settings.start = 4;
    settings.length = 8;
    AddClip(&red.scene, settings);
    EXPECT_EQ(movie.GetLength(), 12.0f);

    struct Frame {
        float timeInBeats;
        Pixel expected;
    };
    // The clip covers beats 4 to 4 + 8 = 12, with the start included and the end not. The last
    // entry jumps back to 4 after the end, so time may also run backwards.
    const Frame frames[] = {
        {3.99f, BlackPixel}, {4, RedPixel}, {11.99f, RedPixel}, {12, BlackPixel}, {4, RedPixel}};
    for (const Frame& frame : frames)
        EXPECT_EQ(ScreenAt(RenderFrame(frame.timeInBeats), Centre, Centre), frame.expected)
            << frame.timeInBeats;
}

TEST_F(MovieRenderFixture, WithoutActiveClipTheFrameIsBlack) {
    ColorScene red(Vec4(1, 0, 0, 1));
    EXPECT_EQ(ScreenAt(RenderFrame(0), Centre, Centre), BlackPixel);  // no clips at all

    AddClip(&red.scene, ClipSettings());
    ASSERT_EQ(ScreenAt(RenderFrame(1), Centre, Centre), RedPixel);
    // Beat -1 lies before the clip's start at 0. The frame before was red, so checking the whole
    // picture shows that nothing of it remains.
    const std::vector<Pixel> pixels = RenderFrame(-1);
    for (const Pixel& pixel : pixels) ASSERT_EQ(pixel, BlackPixel);
}

TEST_F(MovieRenderFixture, OneClipPerTrackTheEarliestActiveStart) {
    ColorScene red(Vec4(1, 0, 0, 1));
    ColorScene green(Vec4(0, 1, 0, 1), 10.0f);
    ClipSettings first, second;
    first.length = 10;
    second.start = 5;
    second.length = 10;
    AddClip(&red.scene, first);
    AddClip(&green.scene, second);

    // At beat 6 both clips are active, red from 0 to 10 and green from 5 to 15, and the earlier
    // start wins. At 11 red has ended, so green takes over.
    std::vector<Pixel> pixels = RenderFrame(6);
    EXPECT_EQ(ScreenAt(pixels, Centre, Centre), RedPixel);
    pixels = RenderFrame(11);
    EXPECT_EQ(ScreenAt(pixels, Centre, Centre), GreenPixel);
    EXPECT_EQ(ScreenAt(pixels, 2, 2), BlackPixel);
}

// The tracks follow a clip's start and track at the next frame, whether the
// value is written or comes from a node connected to the slot.
TEST_F(MovieRenderFixture, AClipMovedAfterLoadingIsDrawnFromItsNewPlaceAtTheNextFrame) {
    struct Case {
        const char* name;
        void (*move)(ClipNode& green, StaticValueNode<FloatType>& driver);
    };
    const Case cases[] = {
        {"start written",
         [](ClipNode& green, StaticValueNode<FloatType>&) { green.startTime.SetDefault(-1); }},
        {"start driven",
         [](ClipNode& green, StaticValueNode<FloatType>& driver) {
             // The driver already holds 5, the clip's present start, when it is connected. Only
             // the later change to -1 moves the clip ahead of red.
             driver.SetValue(5);
             green.startTime.Connect(&driver);
             driver.SetValue(-1);
         }},
        // Track 1 draws after track 0, and the green clip clears.
        {"track written",
         [](ClipNode& green, StaticValueNode<FloatType>&) { green.track.SetDefault(1); }},
        {"track driven",
         [](ClipNode& green, StaticValueNode<FloatType>& driver) {
             green.track.Connect(&driver);
             driver.SetValue(1);
         }},
    };
    ColorScene red(Vec4(1, 0, 0, 1));
    ColorScene green(Vec4(0, 1, 0, 1), 10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticValueNode<FloatType> driver;
        MovieNode timeline;  // one per case: each starts from a fresh sort
        std::deque<ClipNode> movieClips(2);
        ClipNode& redClip = movieClips[0];
        ClipNode& greenClip = movieClips[1];
        redClip.scene.Connect(&red.scene);
        greenClip.scene.Connect(&green.scene);
        for (ClipNode* clip : {&redClip, &greenClip}) {
            clip->clipLength.SetDefault(100);
            clip->clearColorBuffer.SetDefault(1);
            clip->clearDepthBuffer.SetDefault(1);
            timeline.clips.Connect(clip);
        }
        greenClip.startTime.SetDefault(5);
        // This frame makes the movie order its clips before the case moves one, so the next frame
        // has to notice the change.
        timeline.Render(Targets(), 6);
        ASSERT_EQ(ScreenAt(ReadScreen(), Centre, Centre), RedPixel);  // the earlier start

        c.move(greenClip, driver);
        timeline.Render(Targets(), 6);
        EXPECT_EQ(ScreenAt(ReadScreen(), Centre, Centre), GreenPixel);
        // The clips are declared after the timeline and so are destroyed before it; the links are
        // cut while both ends still exist.
        timeline.clips.DisconnectAll(false);
    }
}

TEST_F(MovieRenderFixture, TracksDrawInOrderEachClearingAsItsFlagsSay) {
    ColorScene red(Vec4(1, 0, 0, 1));
    ColorScene green(Vec4(0, 1, 0, 1), 10.0f);
    ClipSettings below, above;
    above.track = 1;
    above.clearColor = false;
    above.clearDepth = false;
    ClipNode* bottom = AddClip(&red.scene, below);
    ClipNode* top = AddClip(&green.scene, above);

    std::vector<Pixel> pixels = RenderFrame(1);
    EXPECT_EQ(ScreenAt(pixels, Centre, Centre), GreenPixel);
    // Green is too small to reach the corner and its clip clears nothing, so the red of track 0
    // still shows there. Once green clears as well, the same pixel turns black.
    EXPECT_EQ(ScreenAt(pixels, 2, 2), RedPixel);

    top->clearColorBuffer.SetDefault(1);
    top->clearDepthBuffer.SetDefault(1);
    pixels = RenderFrame(1);
    EXPECT_EQ(ScreenAt(pixels, Centre, Centre), GreenPixel);
    EXPECT_EQ(ScreenAt(pixels, 2, 2), BlackPixel);

    // Swapped: the red clip, now drawn last and clearing, hides the green one.
    bottom->track.SetDefault(1);
    top->track.SetDefault(0);
    pixels = RenderFrame(1);
    EXPECT_EQ(ScreenAt(pixels, Centre, Centre), RedPixel);
}

TEST_F(MovieRenderFixture, CopyToSecondaryBufferShowsWhatEarlierTracksDrewThisFrame) {
    ColorScene underneath(Vec4(1, 0, 0, 1));
    ColorScene reader(Vec4(0, 0, 1, 0), 40.0f, SecondaryPlusColorFragment);
    ClipSettings first, second;
    second.track = 1;
    second.copyToSecondary = true;
    // Connected first but on track 1, so it must still draw after the clip added to track 0 later.
    AddClip(&reader.scene, second);  // its first frame copies before any clip has sized the record
    ASSERT_EQ(ScreenAt(RenderFrame(1), Centre, Centre).b, 255);

    AddClip(&underneath.scene, first);
    EXPECT_EQ(ScreenAt(RenderFrame(1), Centre, Centre), MagentaPixel);

    // Red plus the reader's blue gave magenta. With the lower scene now green the sum must be
    // cyan, which a copy kept from the previous frame would not give.
    underneath.material.solid.SetColor(Vec4(0, 1, 0, 1));
    EXPECT_EQ(ScreenAt(RenderFrame(2), Centre, Centre), CyanPixel);
}

TEST_F(MovieRenderFixture, SceneTimeNodesOfASplineSeeClipLocalTime) {
    ColorScene moving(Vec4(1, 0, 0, 1), 4.0f);
    FloatSplineNode spline;  // x position: -20 at local time 0, +20 at 8, linear
    spline.SetKeyLinear(0, spline.AddSplineKey(0, 0.0f, -20.0f), true);
    spline.SetKeyLinear(0, spline.AddSplineKey(0, 8.0f, 20.0f), true);
    FloatsToVec3Node position;
    position.x.Connect(&spline);
    moving.square.drawable.move.Connect(&position);
    ClipSettings settings;
    settings.start = 10;
    AddClip(&moving.scene, settings);

    for (float timeInBeats : {12.0f, 16.0f}) {
        SCOPED_TRACE(timeInBeats);
        const std::vector<Pixel> pixels = RenderFrame(timeInBeats);
        // The clip starts at beat 10, so beats 12 and 16 are local times 2 and 6. The spline
        // climbs 5 units per beat from -20, which puts the square at -10 and then at +10.
        EXPECT_EQ(spline.localTimeNode.value, timeInBeats - 10);
        // Fifty units from the camera a 60 degree view spans 50 tan 30° either way.
        const float x = spline.Calculate(timeInBeats - 10) / (50.0f * std::tan(0.5235988f));
        EXPECT_EQ(ScreenAt(pixels, ToPixel(x), Centre), RedPixel);
        // The mirrored position must be empty; otherwise a square wide enough to cover both sides
        // would pass too.
        EXPECT_EQ(ScreenAt(pixels, ToPixel(-x), Centre), BlackPixel);
    }
}

}  // namespace
