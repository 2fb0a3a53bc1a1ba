#pragma once
// What importing one file gives: a document fragment ({"nodes": [...]}, ids
// local to it) and the element to attach to a scene, or a refusal.
#include <cstdint>
#include <string>

struct ImportResult {
    bool imported = false;
    std::string fragment;  // the nodes' text; empty when refused
    int32_t group = 0;     // the fragment id of the drawable to add to a scene; 0 for none
    int32_t nodeCount = 0;
    std::string refusal;  // "FILE: reason" when refused
};
