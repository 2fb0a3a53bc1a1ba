#pragma once
// One object of a scene: a mesh drawn with a material at a transform, possibly
// many times by instancing, with child drawables that inherit the transform.
// It decides nothing about passes: the scene names the pass index and the
// material answers with the pass. It keeps no render state between calls.
#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"
#include "render/RenderState.h"

class Material;
class MeshNode;
struct GlobalUniforms;

class Drawable : public Node {
public:
    Drawable();

    void HandleMessage(const Message& message) override;

    // Draws itself with the material's pass for passIndex (0 shadow, 1 solid) and
    // then its children, depth first, without recursion: any depth of children
    // renders. globals is the caller's record and is never changed.
    void Render(const GlobalUniforms& globals, int passIndex, PrimitiveType primitiveType);

    TypedSlot<MeshType, MeshNode> mesh;
    TypedSlot<MaterialType, Material> material;
    TypedSlot<DrawableType, Drawable> children;
    ValueSlot<Vec3Type> move;
    ValueSlot<Vec3Type> rotate;      // Euler angles, radians
    ValueSlot<FloatType> scale;      // base-2 logarithm of a uniform scale
    ValueSlot<FloatType> instances;  // truncated toward zero

private:
    // Multiplies Move, Rotate and Scale into world, skipping the zero ones.
    void ComposeWorld(GlobalUniforms& local) const;

    bool rendering = false;  // on the current path of a Render walk: meeting it again means a cycle
    bool cycleReported = false;
};
