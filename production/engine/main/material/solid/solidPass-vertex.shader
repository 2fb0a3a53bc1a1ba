:name "solidPass-vertex"
:param vec4 placement
:input vec3 aPosition
:input vec3 aNormal
:input vec2 aTexCoord
:output vec2 vTexCoord
:output vec3 vViewPosition
:output vec3 vViewNormal
:output vec3 vViewLight
:output float vUpness
:output vec4 vSkylightPosition
:global mat4 gTransformation
:global mat4 gView
:global mat4 gWorld
:global mat4 gCamera
:global mat4 gSkylightTransformation
:global vec3 gSkylightDirection
// placement spreads instances (see PlaceInstance); unconnected it is zero and moves nothing.
SHADER {
  vec4 position = vec4(PlaceInstance(aPosition, placement), 1.0);
  vec4 normal = vec4(TurnInstance(aNormal, placement), 0.0);
  gl_Position = Transform(gTransformation, position);
  vViewPosition = Transform(gView, position).xyz;
  vViewNormal = Transform(gView, normal).xyz;
  vViewLight = Transform(gCamera, vec4(-gSkylightDirection, 0.0)).xyz;
  vUpness = normalize(Transform(gWorld, normal).xyz).y;
  vSkylightPosition = Transform(gSkylightTransformation, position);
  vTexCoord = aTexCoord;
}
