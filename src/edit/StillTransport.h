#pragma once
// A control target with no playback behind it: the transport stands at beat 0
// of a 64-beat movie and moves nowhere, and saving and frames are refused.
// For programs that drive a document through the control port's requests
// without showing it (benchmarks, fuzzing, tests).
#include "edit/ControlTarget.h"

class StillTransport : public ControlTarget {
public:
    TransportState Transport() const override { return {0, 64, 120, false, false, 0, 0}; }
    void Seek(float) override {}
    void Play() override {}
    void Pause() override {}
    void SetLoop(float, float) override {}
    void ClearLoop() override {}
    bool Save(std::string&, size_t&, std::string& error) override {
        error = "Nothing here saves documents.";
        return false;
    }
    bool WriteFrame(const std::string&, int&, int&, std::string& error) override {
        error = "Nothing here draws frames.";
        return false;
    }
};
