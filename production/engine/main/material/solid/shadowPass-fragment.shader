:name "shadowPass-fragment"
:output vec4 GBufferTargetA
// The depth attachment holds the shadow; the colour target keeps the same depth for inspection.
SHADER {
  GBufferTargetA = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
