// The registered value classes: plain static value nodes set by the loader.
#include "graph/NodeClass.h"
#include "graph/ValueNode.h"

REGISTER_NODE_CLASS(Float, StaticValueNode<FloatType>, "Float");
REGISTER_NODE_CLASS(Vec3, StaticValueNode<Vec3Type>, "Vec3");
REGISTER_NODE_CLASS(Vec4, StaticValueNode<Vec4Type>, "Vec4");
REGISTER_NODE_CLASS(String, StaticValueNode<StringType>, "String");
REGISTER_NODE_CLASS(Texture, StaticValueNode<TextureType>, "Texture");
