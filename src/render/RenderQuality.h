#pragma once
// How much work the renderer spends on a picture: the quality settings of the
// player, the preview and the exporter. The defaults give the full picture.

struct RenderQuality {
    static constexpr int DefaultAnisotropy = 8;
    static constexpr int MinAnisotropy = 1;
    static constexpr int MaxAnisotropy = 16;
    static constexpr int DefaultShadowMapSize = 2048;
    static constexpr int MinShadowMapSize = 256;
    static constexpr int MaxShadowMapSize = 8192;
    static constexpr int DefaultSampleCount = 8;
    static constexpr int MinSampleCount = 1;
    static constexpr int MaxSampleCount = 8;

    int anisotropy = DefaultAnisotropy;        // of mipmapped textures; 1 is plain trilinear
    int shadowMapSize = DefaultShadowMapSize;  // pixels per side of the sky-light shadow map
    int sampleCount = DefaultSampleCount;      // of the G-buffer, before the driver's limit
};
