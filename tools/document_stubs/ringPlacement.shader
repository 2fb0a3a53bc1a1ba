:name "ringPlacement"
:returns vec4
:param float radius
:param float count
:param float twist
:param float lift
// Spreads the instances of one draw evenly round a ring about the y axis; lift makes
// them hop in a wave that runs round the ring three times.
SHADER {
  float turn = 2.0 * PI * float(gl_InstanceID) / max(count, 1.0) + twist;
  float hop = lift * (0.5 + 0.5 * sin(3.0 * turn - twist * 4.0));
  return vec4(turn, radius, hop, 0.0);
}
