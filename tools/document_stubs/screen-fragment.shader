:name "screen-fragment"
:param sampler2D mask
:param float time
:param float brightness
:input vec2 vTexCoord
:input vec3 vViewPosition
:output vec4 GBufferTargetA
:global sampler2D gSecondaryTexture
// A monitor showing what the tracks below drew this frame (the clip copies it into
// the secondary buffer), through an aperture grille, with a bright bar rolling down
// once every four beats.
SHADER {
  vec3 picture = texture(gSecondaryTexture, vTexCoord).rgb;
#ifdef mask_CONNECTED
  picture *= SampleRepeating(mask, vTexCoord * vec2(120.0, 68.0)).rgb;
#endif
  float bar = fract(vTexCoord.y + time * 0.25);
  picture *= 0.85 + 0.6 * smoothstep(0.9, 1.0, bar);
  vec3 lit = picture * brightness * DistanceFade(length(vViewPosition));
  GBufferTargetA = vec4(lit, 0.3);
}
