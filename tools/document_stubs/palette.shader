:name "palette"
:returns vec4
:param float hue
:param float saturation
// A colour from the uber palette wheel, mixed toward white as saturation falls.
SHADER {
  vec3 wheel = Palette(hue);
  return vec4(mix(vec3(1.0), wheel * wheel, Saturate(saturation)), 1.0);
}
