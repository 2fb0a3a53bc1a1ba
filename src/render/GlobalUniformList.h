#pragma once
// The one list of engine-wide ("global") uniforms. The GlobalUniforms record's
// fields, the global uniform table's rows and the shader layer's row indices
// are all made from it, in its order: adding a uniform is one line here. It
// says nothing about who writes a value; the comments do.
//
// Each entry is X(name, type): the field and the GLSL name are g<name>, the
// row index is Global<name>, and type is the NodeType a declaration must have
// (FloatType, Vec2Type, Vec3Type, Vec4Type, Mat4Type or TextureType).
#define CADENCE_GLOBAL_UNIFORMS(X)                                                    \
    X(Time, FloatType)                     /* no engine value */                      \
    X(Camera, Mat4Type)                    /* view matrix of the current pass */      \
    X(World, Mat4Type)                     /* object-to-world matrix */               \
    X(View, Mat4Type)                      /* gCamera * gWorld */                     \
    X(Projection, Mat4Type)                /* projection of the current pass */       \
    X(Transformation, Mat4Type)            /* gProjection * gCamera * gWorld */       \
    X(SkylightCamera, Mat4Type)            /* sky-light view */                       \
    X(SkylightProjection, Mat4Type)        /* sky-light projection */                 \
    X(SkylightTransformation, Mat4Type)    /* its projection * its camera * gWorld */ \
    X(SkylightTexture, TextureType)        /* shadow map depth */                     \
    X(SkylightColorTexture, TextureType)   /* shadow map colour */                    \
    X(SkylightTextureSizeRecip, FloatType) /* 1 / shadow map size */                  \
    X(SkylightDirection, Vec3Type)                                                    \
    X(SkylightColor, Vec3Type)                                                        \
    X(SkylightAmbient, FloatType)                                                     \
    X(SkylightSpread, FloatType)                                                      \
    X(SkylightSampleSpread, FloatType)                                                \
    X(RenderTargetSize, Vec2Type) /* pixels of the bound off-screen target */         \
    X(RenderTargetSizeRecip, Vec2Type)                                                \
    X(ViewportSize, Vec2Type)         /* no engine value */                           \
    X(PixelSize, Vec2Type)            /* no engine value */                           \
    X(DiffuseColor, Vec4Type)         /* no engine value */                           \
    X(AmbientColor, Vec4Type)         /* no engine value */                           \
    X(DepthBias, FloatType)           /* no engine value */                           \
    X(DepthBufferSource, TextureType) /* G-buffer depth after BindScreen */           \
    X(GBufferSourceA, TextureType)    /* G-buffer colour after BindScreen */          \
    X(GBufferSampleCount, FloatType)  /* samples of the bound target */               \
    X(SecondaryTexture, TextureType)                                                  \
    X(PPGauss, TextureType) /* post texture the blur step reads */                    \
    X(PPGaussPixelSize, Vec2Type)                                                     \
    X(PPGaussRelativeSize, Vec2Type) /* fraction of a post texture the blur uses */
