#pragma once
// The fuzz targets: each takes one input of any bytes and drives one part of
// the engine the way a hostile file or command line would. The same entry
// points run under libFuzzer (fuzz/FuzzerMain.cpp) and in the ordinary test
// suite, which replays every input kept in fuzz/regressions/ and fuzz/seeds/.
// A target returns 0; a fault shows as a sanitizer report or a crash.
#include <cstddef>
#include <cstdint>
#include <string>

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;  // scripts/fuzz TARGET, and the folder of its corpora
    FuzzEntry entry;
    bool needsDisplay;  // makes an OpenGL context (an X display, Xvfb will do)
};

extern const FuzzTarget FuzzTargets[];
extern const size_t FuzzTargetCount;

// The target of that name, or null.
const FuzzTarget* FindFuzzTarget(const std::string& name);

int FuzzDocument(const uint8_t* data, size_t size);        // loader, no OpenGL
int FuzzDocumentWithGL(const uint8_t* data, size_t size);  // loader, payloads reach the driver
int FuzzPlayer(const uint8_t* data, size_t size);          // loader, evaluation, one frame
int FuzzStub(const uint8_t* data, size_t size);            // analysis, building, an edit
int FuzzBase64(const uint8_t* data, size_t size);
int FuzzExportArguments(const uint8_t* data, size_t size);  // cadence-export's command line
int FuzzControl(const uint8_t* data, size_t size);          // control port request lines
int FuzzEditSequence(const uint8_t* data, size_t size);     // edits, gestures, undo and redo
int FuzzImport(const uint8_t* data, size_t size);           // model files: glTF, GLB, OBJ
