#pragma once
// The "value" payloads of the "Float", "Vec3" and "Vec4" classes. A value is
// stored, and ValueChanged posted, only when it differs from the node's.
#include <rapidjson/document.h>

#include "document/PayloadResult.h"
#include "graph/ValueNode.h"

PayloadResult DeserializeFloatNode(const rapidjson::Value& element,
                                   StaticValueNode<FloatType>& node);
PayloadResult DeserializeVec3Node(const rapidjson::Value& element, StaticValueNode<Vec3Type>& node);
PayloadResult DeserializeVec4Node(const rapidjson::Value& element, StaticValueNode<Vec4Type>& node);
