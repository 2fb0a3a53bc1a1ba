#include "document/StubPayload.h"

#include <string>

#include "document/JSONReaders.h"
#include "shaders/StubNode.h"

PayloadResult DeserializeStubNode(const rapidjson::Value& element, StubNode& node) {
    std::string source;
    if (!ReadString(element, "source", source))
        return PayloadResult::Malformed("source", "a string");
    node.source.SetDefault(source);
    // The only evaluation the loader makes: it builds the parameter slots.
    node.Evaluate();
    return PayloadResult::Loaded();
}
