#pragma once
// The engine side of the preview: brings the production in the working folder
// up (or learns why it cannot), applies changed files to it without a restart,
// and draws one frame at a given size. A stub file goes to the stub library,
// so only the passes built from it rebuild; "demo.vtr" is loaded beside the
// old document and replaces it only when it has a movie and properties. It
// reads no keys, owns no window and plays no music: "demo.mp3" is reported
// back for the caller to reload.
#include <string>
#include <vector>

#include "app/ProductionSession.h"
#include "platform/PlatformWindow.h"
#include "system/RgbImage.h"

struct ReloadResult {
    bool production = false;  // the document was replaced or the engine (re)started
    bool music = false;       // "demo.mp3" changed
    bool failed = false;      // a change was refused (logged); the old state stays
};

class PreviewSession {
public:
    // window: where start-up shows the loading screen. A pass whose rebuild
    // fails keeps drawing with its last program.
    explicit PreviewSession(PlatformWindow& window);
    // The render settings every later start uses.
    void SetQuality(const RenderQuality& settings) { quality = settings; }
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    // Start-up at the size in pixels. False (logged) when the production cannot
    // start; the engine is then down and Apply tries again on the next change.
    bool Start(Vec2 sizePx);
    bool Started() const { return started; }

    // Applies files changed below the production folder (paths relative to it).
    ReloadResult Apply(const std::vector<std::string>& changedPaths);
    // Every stub, the document and the music, as if all had changed.
    ReloadResult ReloadAll();

    // Draws the movie at timeInBeats into the window's framebuffer, first
    // resizing the render targets when the size in pixels changed; without a
    // running engine, a dark frame.
    void Render(float timeInBeats, int widthPx, int heightPx);
    // What Render drew into the window's framebuffer at widthPx x heightPx,
    // read back before anything is drawn over it. False (nothing read) while
    // the engine is down or for an empty size.
    bool ReadPicture(int widthPx, int heightPx, RgbImage& picture);
    // The GL layer's cached state no longer matches the context (after the
    // overlay drew with its own OpenGL calls).
    void ForgetOpenGLState();

    const Playback& CurrentPlayback() const { return production.Current(); }
    // The running production's nodes with their ids (empty while it is down).
    DocumentModel& Model() { return production.Model(); }
    std::vector<float> ClipStarts() const;

private:
    PlatformWindow& window;
    ProductionSession production;  // frees its documents when it closes
    RenderQuality quality;
    Vec2 startSize{1280.0f, 720.0f};
    bool started = false;
};
