:name "gaussianblur-horizontal"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize
SHADER {
  vec3 glow = GaussianStep(gPPGauss, vTexCoord, vec2(1.0, 0.0), gPPGaussPixelSize,
                           gPPGaussRelativeSize, false);
  GBufferTargetA = vec4(glow, 1.0);
}
