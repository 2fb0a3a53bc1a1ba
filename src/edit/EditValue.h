#pragma once
// A value an edit writes: one of the value types a document stores in a value
// node or a value slot's default. Converting from requests and checking the
// type against a target belong to the code that makes edits.
#include <string>
#include <variant>

#include "math/Vec.h"

using EditValue = std::variant<float, Vec2, Vec3, Vec4, std::string>;

// The value as the log shows it: 0.5, [1, 2, 3], "text".
std::string DescribeEditValue(const EditValue& value);
// A number as the log shows it, in six significant digits: 0.5, 1e+06.
std::string DescribeNumber(float value);
