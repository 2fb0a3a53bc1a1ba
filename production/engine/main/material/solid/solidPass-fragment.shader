:name "solidPass-fragment"
:param vec4 color
:param float emissive
:param float specular
:param float uvScale
:param sampler2D diffuseMap
:input vec2 vTexCoord
:input vec3 vViewPosition
:input vec3 vViewNormal
:input vec3 vViewLight
:input float vUpness
:input vec4 vSkylightPosition
:output vec4 GBufferTargetA
:global sampler2D gSkylightTexture
:global float gSkylightTextureSizeRecip
:global float gSkylightSpread
:global float gSkylightSampleSpread
:global vec3 gSkylightColor
:global float gSkylightAmbient
// Lit colour in rgb; alpha tells the post-processing how much of it glows.
SHADER {
  vec3 albedo = color.rgb;
#ifdef diffuseMap_CONNECTED
  albedo *= ToLinear(SampleRepeating(diffuseMap, vTexCoord * uvScale).rgb);
#endif
  vec3 normal = normalize(vViewNormal);
  vec3 toLight = normalize(vViewLight);
  vec3 toEye = normalize(-vViewPosition);
  float facing = max(dot(normal, toLight), 0.0);
  // Grazing surfaces need a larger bias to keep their own depth from shadowing them.
  float bias = 0.0008 + 0.0025 * (1.0 - facing);
  float visibility = SkylightVisibility(gSkylightTexture, vSkylightPosition,
                                        gSkylightTextureSizeRecip, gSkylightSpread,
                                        gSkylightSampleSpread, bias, gl_FragCoord.xy);
  vec3 lit = ShadeSkylight(albedo, normal, toLight, toEye, visibility, gSkylightColor,
                           gSkylightAmbient, vUpness, specular);
  lit += albedo * emissive * 2.0;
  lit *= DistanceFade(length(vViewPosition));
  GBufferTargetA = vec4(lit, Saturate(emissive));
}
