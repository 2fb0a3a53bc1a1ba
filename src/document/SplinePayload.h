#pragma once
// The key frames of a "Float Spline": one optional array of key objects per
// component, named by the spline component table.
#include <rapidjson/document.h>

#include "document/PayloadResult.h"

class FloatSplineNode;

// Reads every key first, so a malformed key leaves the spline untouched.
PayloadResult DeserializeSplineNode(const rapidjson::Value& element, FloatSplineNode& node);
