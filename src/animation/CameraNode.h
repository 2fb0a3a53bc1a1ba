#pragma once
// An orbit camera: the eye circles a target at a distance, turned by a yaw and
// a pitch, with a perspective projection and an optional procedural shake. It
// keeps no state besides its slots; the rendering scene has it write its
// matrices into the movie's global uniforms. It makes no OpenGL call.
#include "graph/ValueSlot.h"

struct GlobalUniforms;

class CameraNode : public Node {
public:
    CameraNode();

    void HandleMessage(const Message& message) override;

    // Writes gWorld, gProjection and gCamera from the current slot values, with
    // the aspect of globals.gRenderTargetSize (the bound render target's).
    void SetUniforms(GlobalUniforms& globals);

    ValueSlot<FloatType> fieldOfView;  // vertical, radians
    ValueSlot<FloatType> farZ;
    ValueSlot<FloatType> nearZ;
    ValueSlot<FloatType> distance;    // eye to target
    ValueSlot<Vec3Type> target;       // world point looked at
    ValueSlot<Vec3Type> orientation;  // x pitch, y yaw, radians; z unused
    ValueSlot<FloatType> shake;       // strength; 0 or less is off
    ValueSlot<FloatType> shakeTime;
    ValueSlot<FloatType> shakeSpeed;  // shake phase = speed × time
};
