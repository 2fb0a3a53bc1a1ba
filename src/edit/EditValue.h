#pragma once
// A value an edit writes: one of the value types a document stores in a value
// node or a value slot's default. Reading it from requests and checking its
// type against a target belong to the code that makes edits.
#include <string>

#include "document/ValueCodec.h"

using EditValue = DocumentValue;

// The value as the log shows it: 0.5, [1, 2, 3], "text".
std::string DescribeEditValue(const EditValue& value);
// A number as the log shows it, in six significant digits: 0.5, 1e+06.
std::string DescribeNumber(float value);
