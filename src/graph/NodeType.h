#pragma once
// The one integer code that numbers both value types and node classes. A slot
// accepts sources whose code equals its own; AnyType accepts every node.
#include <cstdint>

enum NodeType : int32_t {
    FloatType = 0,
    Vec2Type = 1,
    Vec3Type = 2,
    Vec4Type = 3,
    UintType = 4,  // shader type only
    Mat4Type = 5,  // shader type only
    StringType = 6,
    TextureType = 7,
    StubType = 8,
    PassType = 9,
    MaterialType = 10,  // Material and SolidMaterial
    MeshType = 11,      // MeshNode and StaticMeshNode
    DrawableType = 12,
    CameraType = 14,
    SceneType = 15,
    GraphType = 16,
    DocumentType = 17,
    MovieType = 18,
    ClipType = 19,
    PropertiesType = 20,
    VoidType = 21,  // shader return type only
    AnyType = 24,
};
