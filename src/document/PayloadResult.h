#pragma once
// How a payload reader fared with one document element. Malformed: the element
// breaks the format (a required key missing or of the wrong JSON type), so the
// loader skips it. Rejected: well-formed but unusable (too large, an index out
// of range); the node stays, without the resource.
#include <string>
#include <utility>

enum class PayloadStatus { Loaded, Rejected, Malformed };

struct PayloadResult {
    PayloadStatus status = PayloadStatus::Loaded;
    std::string problem;  // what is wrong, naming the key; empty when loaded
    std::string keyPath;  // the member at fault ("base[2].linear"), or empty for the element

    static PayloadResult Loaded() { return {}; }
    // keyPath names the member ("value", "base[2].linear"); expected its JSON type.
    static PayloadResult Malformed(const std::string& keyPath, const char* expected) {
        return {PayloadStatus::Malformed, "\"" + keyPath + "\" is missing or not " + expected,
                keyPath};
    }
    static PayloadResult Rejected(std::string problem, std::string keyPath = {}) {
        return {PayloadStatus::Rejected, std::move(problem), std::move(keyPath)};
    }
};
