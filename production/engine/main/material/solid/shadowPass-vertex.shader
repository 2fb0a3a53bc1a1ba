:name "shadowPass-vertex"
:param vec4 placement
:input vec3 aPosition
:global mat4 gSkylightTransformation
// Same placement as the solid pass, so instanced shadows match what is drawn.
SHADER {
  vec4 position = vec4(PlaceInstance(aPosition, placement), 1.0);
  gl_Position = SkylightClip(Transform(gSkylightTransformation, position));
}
