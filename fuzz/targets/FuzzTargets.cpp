/*
 * Maps each target's name to its entry point and display need, looked up by a linear search.
 */
#include "FuzzTargets.h"

const FuzzTarget FuzzTargets[] = {
    {"document", FuzzDocument, false}, {"document_gl", FuzzDocumentWithGL, true},
    {"player", FuzzPlayer, true},      {"stub", FuzzStub, false},
    {"base64", FuzzBase64, false},     {"export_arguments", FuzzExportArguments, false},
    {"control", FuzzControl, false},   {"edit_sequence", FuzzEditSequence, true},
    {"import", FuzzImport, true},
};
// Computed from the table, so a new row needs no second edit.
const size_t FuzzTargetCount = sizeof(FuzzTargets) / sizeof(FuzzTargets[0]);

const FuzzTarget* FindFuzzTarget(const std::string& name) {
    for (const FuzzTarget& target : FuzzTargets)
        if (name == target.name) return &target;
    return nullptr;
}
