#pragma once
// One production from loading to freeing, the same in every program that
// shows it: the engine's services brought up, the stub folder loaded, the
// loading screen shown, the production loaded, checked and evaluated once,
// frames of its movie drawn at a beat, and everything taken down again. The
// player, the preview, the exporter and the measuring programs all go through
// it, so each step and its log line exist once. It owns no window, plays no
// music and reads no keys; where a frame lands is the render targets' affair.
//
// Services are created in the order OpenGL layer, GPU resources, stub library,
// built-in passes, and destroyed in the reverse order; each EngineServices
// pointer is set as its service appears and cleared as it goes.
#include <string>

#include "app/FrameRenderer.h"
#include "app/Playback.h"
#include "platform/PlatformWindow.h"

class Document;

class ProductionSession : public FrameRenderer {
public:
    // folder: where the production's files are, ending in "/"; empty for the
    // working folder. File names in the log are given below it.
    explicit ProductionSession(std::string folder = "");
    ~ProductionSession() override;  // Close
    ProductionSession(const ProductionSession&) = delete;
    ProductionSession& operator=(const ProductionSession&) = delete;

    // Settings for the next Open.
    void SetQuality(const RenderQuality& settings) { quality = settings; }
    // With keep set, a pass whose rebuild fails goes on drawing with the last
    // program that linked (for an author editing stubs); off, it draws nothing.
    void SetKeepLastProgram(bool keep);
    // Off, programs are built as on a driver without parallel shader compiles
    // (each when first needed, waited for), whatever the driver offers. On at first.
    void AllowParallelShaderCompile(bool allowed);
    // With free set, Close frees both documents and their nodes (for a program
    // that opens productions again); off, they live until the process ends.
    void SetFreeDocumentsOnClose(bool free) { freeDocumentsOnClose = free; }

    // Services (with the quality settings), stub folder, loading screen
    // (presented on window), production, evaluation pass, movie length and
    // tempo, at renderSize. False (logged) when the production cannot play:
    // a required stub is missing, or "demo.vtr" is missing, unreadable, holds
    // no document, or has no movie or no properties. Call Close either way.
    bool Open(Vec2 renderSize, PlatformWindow& window);
    // After an Open that succeeded, until Close.
    bool IsOpen() const { return open; }
    // Frees the render targets (and the documents when set to), then the
    // services in reverse order of creation. Safe after an Open that stopped
    // part way, and when nothing is open.
    void Close();

    // Time listeners first, so every time-driven node holds this frame's time
    // before the movie pulls its values; then the movie into the render
    // targets. Only while IsOpen.
    void RenderFrame(float timeInBeats) override;
    // New render targets' size; a size equal to the current one changes nothing.
    void Resize(Vec2 renderSize);

    // Loads "demo.vtr" anew beside the current document and, when it has a
    // movie and properties, evaluates it and frees the old one in its place.
    // False (logged, the old document kept) otherwise. Only while IsOpen.
    bool ReloadProduction();
    // Hands the stub file at path (below the production's folder, in the stub
    // folder) to the stub library: the passes built from it rebuild at their
    // next draw. False when the file cannot be read (the stub keeps its text).
    bool ReloadStub(const std::string& path);
    // Every stub file again; unchanged texts change nothing.
    void ReloadStubFolder();
    // True for a path (below the production's folder) of a stub file.
    static bool IsStubPath(const std::string& path);

    // Logs at Error the one line "N passes have no program: ..." when a pass
    // that was built has no program; false when every one has.
    static bool ReportPassesWithoutProgram();

    const Playback& Current() const { return playback; }
    // The production's nodes with their ids, for an editor; the same model
    // holds each load in turn.
    DocumentModel& Model() { return playback.productionModel; }
    RenderTargets& Targets() { return *playback.renderTargets; }
    // A file of the production: folder + name.
    std::string PathOf(const char* name) const { return folder + name; }
    std::string MusicPath() const;

private:
    // The document in the production's file name, or null with what went wrong in problem.
    // With elements, also every node with its id, in document order.
    Document* ReadDocument(const char* name, const char** problem, std::vector<Node*>* createdNodes,
                           std::vector<DocumentNode>* elements = nullptr) const;
    bool RequiredStubsPresent() const;
    void ShowLoadingScreen(PlatformWindow& window);
    bool LoadProduction();
    // The production's movie, nodes, length and tempo from document.
    void Adopt(Document* document, std::vector<Node*>& nodes);

    std::string folder;
    Playback playback;
    RenderQuality quality;
    bool keepLastProgram = false;
    bool parallelShaderCompile = true;
    bool freeDocumentsOnClose = false;
    bool servicesUp = false;  // from the start of Open to Close
    bool open = false;
};
