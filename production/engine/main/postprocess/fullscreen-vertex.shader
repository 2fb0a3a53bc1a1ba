:name "fullscreen-vertex"
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER {
  vTexCoord = aTexCoord;
  gl_Position = vec4(aPosition, 1.0);
}
