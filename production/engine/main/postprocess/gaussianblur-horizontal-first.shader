:name "gaussianblur-horizontal-first"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize
// Keeps only what glows, then blurs it horizontally.
SHADER {
  vec3 glow = GaussianStep(gPPGauss, vTexCoord, vec2(1.0, 0.0), gPPGaussPixelSize,
                           gPPGaussRelativeSize, true);
  GBufferTargetA = vec4(glow, 1.0);
}
