/*
 * Loads a spline's keys in two passes over the components. The first collects each component's
 * array into its own list of DocumentKey and returns at the first problem; the second passes the
 * collected keys to the node through AddDocumentKey, the only call that changes it.
 */
#include "document/SplinePayload.h"

#include <string>
#include <vector>

#include "animation/FloatSplineNode.h"
#include "document/DocumentEnums.h"
#include "document/JSONReaders.h"

namespace {

// Holds one key between the two passes. A key is stored only after all five reads have succeeded.
struct DocumentKey {
    float time = 0;
    float value = 0;
    bool autotangent = false;
    bool breakpoint = false;
    bool linear = false;
};

// Reads the key objects of one component's array into keys.
PayloadResult ReadKeys(const rapidjson::Value& list, const std::string& name,
                       std::vector<DocumentKey>& keys) {
    // Must come before Size() and the indexing below, which rapidjson allows only on an array.
    if (!list.IsArray()) return PayloadResult::Malformed(name, "an array of key objects");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const rapidjson::Value& object = list[i];
        // Places a problem for the message: a bad time in the third key of component N is reported
        // as "N[2].time".
        const std::string path = name + "[" + std::to_string(i) + "].";
        DocumentKey key;
        if (!ReadFloat(object, "time", key.time))
            return PayloadResult::Malformed(path + "time", "a number");
        if (!ReadFloat(object, "value", key.value))
            return PayloadResult::Malformed(path + "value", "a number");
        if (!ReadBool(object, "autotangent", key.autotangent))
            return PayloadResult::Malformed(path + "autotangent", "a boolean");
        if (!ReadBool(object, "breakpoint", key.breakpoint))
            return PayloadResult::Malformed(path + "breakpoint", "a boolean");
        if (!ReadBool(object, "linear", key.linear))
            return PayloadResult::Malformed(path + "linear", "a boolean");
        keys.push_back(key);
    }
    return PayloadResult::Loaded();
}

}  // namespace

PayloadResult DeserializeSplineNode(const rapidjson::Value& element, FloatSplineNode& node) {
    std::vector<DocumentKey> keys[SplineComponentCount];
    for (int32_t type = 0; type < SplineComponentCount; ++type) {
        const char* name = SplineComponentNames.GetStringFromEnum(type);
        const rapidjson::Value* list = FindMember(element, name);
        // A component without an array is no error: its list stays empty and the second pass adds
        // nothing for it.
        if (!list) continue;
        PayloadResult result = ReadKeys(*list, name, keys[type]);
        if (result.status != PayloadStatus::Loaded) return result;
    }
    // Starts only once every component has been read. Keys are added in component order and,
    // within a component, in array order; nothing here sorts them.
    for (int32_t type = 0; type < SplineComponentCount; ++type) {
        for (const DocumentKey& key : keys[type])
            node.AddDocumentKey(type, key.time, key.value, key.autotangent, key.breakpoint,
                                key.linear);
    }
    return PayloadResult::Loaded();
}
