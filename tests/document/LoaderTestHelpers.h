#pragma once
// Shared by the loader tests: loading a one-element document, and checking
// that a load reported exactly one Error that finds the fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/JSONDeserializer.h"
#include "support/LogCapture.h"

// Loads a document of one element {"node": className, "id": 1, members} into
// loader; answers that node as Class, or null when the element was skipped.
template <class Class>
Class* LoadSingleElement(std::unique_ptr<JSONDeserializer>& loader, const std::string& className,
                         const std::string& members) {
    loader = std::make_unique<JSONDeserializer>(
        (R"({"nodes": [{"node": ")" + className + R"(", "id": 1, )" + members + "}]}").c_str());
    auto found = loader->nodesById.find(1);
    return found == loader->nodesById.end() ? nullptr : dynamic_cast<Class*>(found->second);
}

// Success when log holds exactly one Error and it contains every fragment.
testing::AssertionResult OneErrorContaining(const LogCapture& log,
                                            const std::vector<std::string>& fragments);
