#pragma once
// A small picture that the preview's overlay draws as one textured rectangle
// (a Dear ImGui texture id is the GL texture's name), for a shape that would
// otherwise take hundreds of thin triangles, such as the music lane's
// waveform: the software renderer shades a rectangle a block of pixels at a
// time, but a thin triangle costs a whole block for each few pixels it covers.
// Sampled nearest and clamped at its edges, so a pixel of the picture is a
// pixel on screen. It draws nothing itself and keeps no copy of the pixels.
#include <cstdint>
#include <vector>

class OverlayImage {
public:
    OverlayImage() = default;
    ~OverlayImage();  // deletes the texture; needs the context current
    OverlayImage(const OverlayImage&) = delete;
    OverlayImage& operator=(const OverlayImage&) = delete;

    // Replaces the picture with width x height pixels, rows from the top, each
    // a colour packed as Dear ImGui's IM_COL32 packs it (red in the low byte).
    // False (logged) when the size does not match the pixels or no texture
    // could be made; the last picture is gone then.
    bool Upload(int width, int height, const std::vector<uint32_t>& pixels);
    // The GL texture's name, 0 while there is no picture.
    unsigned Name() const { return texture; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    void Release();

    unsigned texture = 0;
    int width = 0;
    int height = 0;
};
