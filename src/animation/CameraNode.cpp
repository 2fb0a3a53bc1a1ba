/*
 * Turns the camera's slot values into the world, projection and view matrices of the global
 * uniforms. Nothing is cached: SetUniforms reads the slots on each call, while HandleMessage only
 * passes changes on to the nodes that depend on the camera. The shake is applied last, on top of a
 * finished orbit view.
 */
#include "animation/CameraNode.h"

#include <cmath>

#include "math/Mat4.h"
#include "graph/NodeClass.h"
#include "render/GlobalUniforms.h"

namespace {

const float Pi = 3.14159265358979f;

const SlotName FieldOfViewName = InternSlotName("Field of view");
const SlotName FarZName = InternSlotName("Far Z");
const SlotName NearZName = InternSlotName("Near Z");
const SlotName DistanceName = InternSlotName("Distance");
const SlotName TargetName = InternSlotName("Target");
const SlotName OrientationName = InternSlotName("Orientation");
const SlotName ShakeName = InternSlotName("Shake");
const SlotName ShakeTimeName = InternSlotName("ShakeTime");
const SlotName ShakeSpeedName = InternSlotName("ShakeSpeed");

const Vec3 XAxis(1, 0, 0), YAxis(0, 1, 0), ZAxis(0, 0, 1);

}  // namespace

CameraNode::CameraNode()
    : Node(CameraType),
      fieldOfView(this, FieldOfViewName, false, true, true, 0.0f, 1.0f),
      farZ(this, FarZName, false, true, true, 0.0f, 1.0f),
      nearZ(this, NearZName, false, true, true, 0.0f, 1.0f),
      distance(this, DistanceName, false, true, true, 0.0f, 150.0f),
      target(this, TargetName, false, true, true, 0.0f, 150.0f),
      orientation(this, OrientationName, false, true, true, -Pi, Pi),
      shake(this, ShakeName, false, true, true, 0.0f, 1.0f),
      shakeTime(this, ShakeTimeName, false, true, true, 0.0f, 1.0f),
      shakeSpeed(this, ShakeSpeedName, false, true, true, 0.0f, 1.0f) {
    fieldOfView.SetDefault(1.0471976f);  // π/3
    farZ.SetDefault(1000.0f);
    nearZ.SetDefault(1.0f);
    distance.SetDefault(50.0f);
    target.SetDefault(Vec3(0, 0, 0));
    orientation.SetDefault(Vec3(0, 0, 0));
}

void CameraNode::HandleMessage(const Message& message) {
    // The scenes that use the camera must redraw.
    if (message.code == ConnectionChanged || message.code == ValueChanged)
        NotifyDependents(OutputChanged);
}

void CameraNode::SetUniforms(GlobalUniforms& globals) {
    // Must already hold the bound target's size, since the aspect comes from it: 1920 by 1080
    // gives about 1.78.
    const Vec2 size = globals.gRenderTargetSize;
    globals.gWorld = Mat4::Identity();
    globals.gProjection =
        Mat4::Perspective(fieldOfView.Value(), farZ.Value(), nearZ.Value(), size.x / size.y);

    // The product below applies right to left: the target moves to the origin, the world turns by
    // yaw and then pitch, and is pushed away along negative Z. With the defaults the world origin
    // lands at (0, 0, -50) in camera space. Swapping factors would make the eye turn about some
    // other point.
    const Vec3 angles = orientation.Value();
    const Mat4 pitch = Mat4::Rotation(angles.x, XAxis);
    const Mat4 yaw = Mat4::Rotation(angles.y, YAxis);
    const Mat4 toTarget = Mat4::Translation(-target.Value());
    const Mat4 backOff = Mat4::Translation(Vec3(0, 0, -distance.Value()));
    globals.gCamera = backOff * pitch * yaw * toTarget;

    const float strength = shake.Value() * 0.1f;
    // Written as a negated test so that a NaN strength also leaves the view unshaken.
    if (!(strength > 0.0f)) return;
    // Single-precision sin and cos, each sum added left to right.
    const float k = shakeSpeed.Value() * shakeTime.Value();
    // Each sum of three waves stays within 3, so a shake of 1 turns an axis by at most 0.3
    // radians. Phase zero is not rest: with k = 0 and shake 1, ax is (1 + 0 + 0.296) * 0.1, about
    // 0.13.
    const float ax = (std::cos(2.53f * k) + std::sin(k) + std::sin(3.91f * k + 0.3f)) * strength;
    const float ay =
        (std::sin(0.87f * k) + std::cos(2.23f * k) + std::cos(3.71f * k + 0.8f)) * strength;
    const float az =
        (std::sin(0.67f * k) + std::cos(2.43f * k) + std::cos(3.81f * k + 0.5f)) * strength;
    // The shake turns the view about the eye, in camera space.
    globals.gCamera = Mat4::Rotation(ax, XAxis) * Mat4::Rotation(ay, YAxis) *
                      Mat4::Rotation(az, ZAxis) * globals.gCamera;
}

REGISTER_NODE_CLASS(CameraNode, CameraNode, "Camera");
