/*
 * Test-loads a fragment while a temporary log listener is registered, and turns the first Error it
 * hears into the answer. The nodes serve only the test.
 */
#include "import/FragmentCheck.h"

#include <vector>

#include "document/DocumentNode.h"
#include "document/LoadDocument.h"
#include "render/EngineServices.h"
#include "system/Logger.h"

namespace {

// Keeps the first Error the loader logs.
class FirstError {
public:
    // Registers this object's address, which is why copying is deleted.
    FirstError() { Logger::Instance().AddListener(this, Receive); }
    ~FirstError() { Logger::Instance().RemoveListener(this, Receive); }
    FirstError(const FirstError&) = delete;
    FirstError& operator=(const FirstError&) = delete;

    bool seen = false;
    std::string text;

private:
    static void Receive(void* target, const LogRecord& record) {
        FirstError* self = static_cast<FirstError*>(target);
        if (record.level < Error || self->seen) return;
        self->seen = true;
        // Log text is wide; characters beyond ASCII become '?'.
        for (const wchar_t* c = record.text; *c; ++c)
            self->text += *c < 128 ? static_cast<char>(*c) : '?';
    }
};

}  // namespace

namespace FragmentCheck {

bool Loads(const std::string& fragment, std::string& problem) {
    // Without GPU resources the fragment is not tried at all, and the answer is false.
    if (!EngineServices::gpuResources) {
        problem = "the document loader needs the engine's GPU resources to check it";
        return false;
    }
    std::vector<DocumentNode> nodes;
    FirstError error;
    LoadDocumentNodes(fragment.c_str(), nodes, "fragment");
    // Freed while the listener still runs, so an Error logged here counts too.
    FreeDocumentNodes(nodes);
    if (error.seen) problem = "the document loader refuses it: " + error.text;
    return !error.seen;
}

}  // namespace FragmentCheck
