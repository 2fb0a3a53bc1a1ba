:name "uber"
// Constants and pure helpers that every program of the production shares. They read
// no globals, so any stub can declare the globals it needs without a clash.
const float PI = 3.14159265;

float Saturate(float x) { return clamp(x, 0.0, 1.0); }

// Matrices arrive row by row, which GLSL reads as the transpose: apply them vector first.
vec4 Transform(mat4 m, vec4 v) { return v * m; }

// Stable noise in [0, 1) from a pixel position.
float Hash12(vec2 p) {
  vec3 p3 = fract(p.xyx * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}

// Texture colours are stored gamma-encoded; light adds up on linear values.
vec3 ToLinear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 ToDisplay(vec3 c) { return pow(c, vec3(1.0 / 2.2)); }

// Narkowicz' fit of the ACES film curve: highlights roll off instead of clipping.
vec3 ToneMap(vec3 c) {
  return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}

// Cosine palette: hue 0..1 walks once round a wheel of saturated colours.
vec3 Palette(float hue) {
  return 0.5 + 0.5 * cos(2.0 * PI * (hue + vec3(0.0, 0.33, 0.67)));
}

// An instance placement is (turn about y, distance from the axis, lift, unused);
// all zero leaves a vertex where it is.
vec3 PlaceInstance(vec3 p, vec4 placement) {
  vec3 moved = p + vec3(placement.y, placement.z, 0.0);
  float c = cos(placement.x), s = sin(placement.x);
  return vec3(c * moved.x + s * moved.z, moved.y, -s * moved.x + c * moved.z);
}

vec3 TurnInstance(vec3 n, vec4 placement) {
  float c = cos(placement.x), s = sin(placement.x);
  return vec3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z);
}

// The sky-light view looks along +z, so its projection puts the far side at small
// depths; the shadow pass flips z so that the surface nearest the light is kept.
vec4 SkylightClip(vec4 clip) { return vec4(clip.xy, -clip.z, clip.w); }
float SkylightDepth(float ndcZ) { return 0.5 - 0.5 * ndcZ; }

// Fraction of the sky-light that reaches a point: sixteen depth comparisons over a
// disc of spreadTexels, turned and shifted per pixel by up to jitterTexels so that
// the penumbra dithers instead of banding.
float SkylightVisibility(sampler2D depthMap, vec4 shadowPosition, float texelSize,
                         float spreadTexels, float jitterTexels, float bias, vec2 pixel) {
  const vec2 disc[16] = vec2[](
    vec2(-0.942, -0.399), vec2(0.946, -0.769), vec2(-0.094, -0.929), vec2(0.345, 0.294),
    vec2(-0.916, 0.458), vec2(-0.815, -0.879), vec2(-0.383, 0.277), vec2(0.975, 0.756),
    vec2(0.443, -0.975), vec2(0.537, -0.474), vec2(-0.265, -0.419), vec2(0.792, 0.191),
    vec2(-0.242, 0.997), vec2(-0.814, 0.914), vec2(0.200, 0.787), vec2(0.144, -0.141));
  vec3 p = shadowPosition.xyz / shadowPosition.w;
  vec2 uv = p.xy * 0.5 + 0.5;
  float depth = SkylightDepth(p.z) - bias;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || depth >= 1.0)
    return 1.0;  // outside the shadow box: nothing there casts a shadow
  float angle = 2.0 * PI * Hash12(pixel);
  mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
  vec2 shift = (vec2(Hash12(pixel + 17.0), Hash12(pixel + 31.0)) - 0.5) * jitterTexels;
  float lit = 0.0;
  for (int i = 0; i < 16; ++i) {
    vec2 offset = (turn * disc[i] * spreadTexels + shift) * texelSize;
    lit += step(depth, texture(depthMap, uv + offset).r);
  }
  return lit / 16.0;
}

// Sky-light shading of one point; vectors are normalised and in view space, upness is
// the world normal's y (sky above, ground bounce below).
vec3 ShadeSkylight(vec3 albedo, vec3 normal, vec3 toLight, vec3 toEye, float visibility,
                   vec3 lightColor, float ambient, float upness, float specular) {
  float diffuse = max(dot(normal, toLight), 0.0) * visibility;
  vec3 halfway = normalize(toLight + toEye);
  float highlight = pow(max(dot(normal, halfway), 0.0), 48.0) * specular * visibility;
  vec3 sky = ambient * mix(vec3(0.35, 0.3, 0.3), vec3(0.8, 0.9, 1.1), 0.5 + 0.5 * upness);
  return albedo * (lightColor * diffuse + sky) + lightColor * highlight;
}

#ifdef FRAGMENT_SHADER
// Samples a repeating texture at coordinates that may run over many repeats. An
// anisotropic sampler measures its footprint (mipmap level and filter ellipse) from
// how the coordinates it is handed change across each 2x2 block of pixels, whatever
// gradients it is given: the coordinates must stay continuous, since a block that
// straddles a jump filters the whole texture and draws a dotted seam. Its work grows
// with the footprint in texels of the level it reads, so a pixel whose footprint is
// long enough that even 16x anisotropy reads the last level (one texel: the texture's
// average) reads that texel directly and hands the sampler a constant, which keeps
// the blocks it shares cheap. Edge-on triangles and far floors give such footprints;
// a coordinate that is not a number counts as one of them.
vec4 SampleRepeating(sampler2D image, vec2 uv) {
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  vec2 size = vec2(textureSize(image, 0));
  vec2 reach = max(abs(dx), abs(dy)) * size;  // texels a pixel spans along each axis
  bool averageOnly = !(max(reach.x, reach.y) < 16.0 * max(size.x, size.y));
  vec4 filtered = textureGrad(image, averageOnly ? vec2(0.0) : uv, dx, dy);
  vec4 average = textureLod(image, vec2(0.5), float(textureQueryLevels(image) - 1));
  return averageOnly ? average : filtered;
}
#endif

// Far geometry fades into the black background.
float DistanceFade(float distance) { return exp(-max(distance - 35.0, 0.0) * 0.045); }

// Glow source of a G-buffer texel: its colour where alpha marks it as emissive, plus
// whatever is brighter than white.
vec3 GlowSource(vec4 texel) {
  return texel.rgb * Saturate(texel.a) + max(texel.rgb - vec3(1.5), vec3(0.0)) * 0.25;
}

// One separable Gaussian step (sigma of two texels, nine texels in five bilinear
// fetches) inside the blur region of a post buffer; taps stop at the region's edge.
vec3 GaussianStep(sampler2D image, vec2 texCoord, vec2 direction, vec2 pixelSize,
                  vec2 region, bool glowOnly) {
  const float offsets[3] = float[](0.0, 1.3846153846, 3.2307692308);
  const float weights[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);
  vec2 low = 0.5 * pixelSize;
  vec2 high = region - 0.5 * pixelSize;
  vec2 center = texCoord * region;
  vec3 sum = vec3(0.0);
  for (int i = -2; i <= 2; ++i) {
    vec2 uv = clamp(center + direction * pixelSize * offsets[abs(i)] * sign(float(i)), low, high);
    vec4 texel = texture(image, uv);
    sum += (glowOnly ? GlowSource(texel) : texel.rgb) * weights[abs(i)];
  }
  return sum;
}

SHADER {
}
