#pragma once
// The render-state codes a pass selects and the layer caches.

enum FaceMode : int {
    CullFront = 0,  // culling on, front faces culled
    CullBack = 1,   // culling on, back faces culled
    CullNone = 2,   // culling off
};

enum BlendMode : int {
    BlendNone = 0,      // blending off
    BlendAdditive = 1,  // one, one
    BlendAlpha = 2,     // source alpha, one minus source alpha
};

// Any other value draws points.
enum PrimitiveType : int {
    PrimitiveTriangles = 0,
    PrimitiveLines = 1,
    PrimitiveLineStrip = 2,
    PrimitiveTypeCount = 3,
};

struct RenderState {
    bool depthTest = false;
    FaceMode faceMode = CullNone;
    BlendMode blendMode = BlendNone;
};
