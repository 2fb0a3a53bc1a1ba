#pragma once
// One scene: a camera, the drawables it shows and a directional sky-light. A
// clip sets the scene's local time and asks it to render; the scene draws every
// drawable twice, into the sky-light shadow map with the shadow passes and into
// the G-buffer with the solid passes. It also links the clip's timeline to
// animation: it collects the "Scene Time" nodes it reaches and writes them.
// It never clears the G-buffer: the clip that shows it decides that.
#include <vector>

#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"

class CameraNode;
class Drawable;
class RenderTargets;
struct GlobalUniforms;

class SceneNode : public Node {
public:
    // Shadow map clear colour: green 1, blue 0x80/255 (alpha is always 1).
    static constexpr uint32_t ShadowClearColor = 0xff00ff80;

    SceneNode();

    // Collects the reachable nodes and connects the scene-time nodes among them to timeSlot.
    void Operate() override;
    void HandleMessage(const Message& message) override;

    float GetSceneTime() const { return sceneTime; }
    // Evaluates the scene, then gives every collected scene-time node this time.
    void SetSceneTime(float timeInBeats);
    // Shadow pass from the sky-light, then the G-buffer pass from the camera.
    void Render(RenderTargets& targets, GlobalUniforms& globals);

    // Before the slots: they post while the scene is being built.
    std::vector<Node*> timeNodes;  // every node the last Operate collected
    float sceneTime = 0.0f;        // written only by SceneTimeChanged

    TypedSlot<DrawableType, Drawable> drawables;
    TypedSlot<CameraType, CameraNode> camera;
    ValueSlot<Vec3Type> shadowMapSize;      // half extents of the shadow box, world units
    ValueSlot<Vec3Type> skylightDirection;  // where the light travels; need not be unit length
    ValueSlot<Vec3Type> skylightColor;
    ValueSlot<FloatType> ambientFactor;
    ValueSlot<FloatType> shadowSpread;
    ValueSlot<FloatType> sampleSpread;
    // Unnamed and in none of the lists: it only makes the scene a dependent of
    // its scene-time nodes.
    Slot timeSlot;

private:
    void RenderDrawables(const GlobalUniforms& globals, int passIndex);
};
