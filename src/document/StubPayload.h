#pragma once
// The "source" payload of a "Stub": the stub's text. The stub is analysed at
// once, so its parameter slots exist before the connection pass looks for them.
#include <rapidjson/document.h>

#include "document/PayloadResult.h"

class StubNode;

PayloadResult DeserializeStubNode(const rapidjson::Value& element, StubNode& node);
