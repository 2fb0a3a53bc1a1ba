:name "gaussianblur-blend"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global float gGBufferSampleCount
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize
// Resolves the G-buffer by hand so each sample is tone mapped before averaging:
// a bright edge then stays smooth instead of turning into a hard step.
SHADER {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  int samples = clamp(int(gGBufferSampleCount + 0.5), 1, 8);
  vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb * 1.4;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < samples; ++i)
    sum += ToneMap(texelFetch(gGBufferSourceA, pixel, i).rgb + glow);
  vec3 color = sum / float(samples);
  vec2 centered = vTexCoord - 0.5;
  color *= 1.0 - 0.35 * dot(centered, centered);
  GBufferTargetA = vec4(ToDisplay(color), 1.0);
}
