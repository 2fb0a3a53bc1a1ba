#pragma once
// A fixture for tests of the bundled production: the OpenGL services of
// GLServicesTest plus a stub library filled from the production's stub folder
// and the built-in passes made from it, all made once per process and kept,
// as the player keeps them for its whole run.
#include <string>

#include "support/GLTestContext.h"

class Document;
class LogCapture;

// Every captured message at Warning or above, one per line: empty when all went well.
std::string LoggedProblems(const LogCapture& log);

class ProductionTest : public GLServicesTest {
protected:
    void SetUp() override;

    // The production folder of the source tree, ending in "/".
    static std::string Folder();
    // Every stub key below "engine/main/", in listing order.
    static const std::vector<std::string>& StubNames();
    // The document file of the production (e.g. "demo.vtr"), loaded on first use
    // and kept; null (with a test failure) when it does not load.
    static Document* LoadedDocument(const std::string& fileName);
    // Renders the movie of "demo.vtr" at timeInBeats into 160 x 90 targets, as
    // the frame loop does (time listeners first).
    static void RenderDemoFrame(float timeInBeats);
};
