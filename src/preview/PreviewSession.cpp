/*
 * Drives one ProductionSession through start-up, reloads and drawing, with the started flag
 * choosing the path in nearly every method. Until a start succeeds, Render only clears the window,
 * and Apply and ReloadAll retry the whole start-up with the size kept in startSize. Once it has
 * succeeded, changes go to the running production piece by piece, and a ReloadResult tells the
 * caller what happened. ReadPicture must follow Render before the buffers are swapped.
 */
#include "preview/PreviewSession.h"

#include <algorithm>

#include "app/ProductionFiles.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "system/Logger.h"

namespace {

const char* const ProductionFile = ProductionFiles::Document;
const char* const MusicFile = ProductionFiles::Music;
constexpr uint32_t IdleColor = 0x202020;  // the frame while nothing plays

}  // namespace

PreviewSession::PreviewSession(PlatformWindow& window) : window(window) {
    // A stub edit that does not compile keeps the last picture rather than none,
    // and each start or failed start frees what it loaded.
    production.SetKeepLastProgram(true);
    production.SetFreeDocumentsOnClose(true);
}

bool PreviewSession::Start(Vec2 sizePx) {
    // Kept even if the start fails, because the retries in Apply and ReloadAll are given no size
    // of their own.
    startSize = sizePx;
    production.SetQuality(quality);
    started = production.Open(sizePx, window);
    if (!started) {
        production.Close();
        LOG_WARNING("The production did not start: the preview starts it when a file is saved");
    }
    return started;
}

ReloadResult PreviewSession::Apply(const std::vector<std::string>& changedPaths) {
    ReloadResult result;
    for (const std::string& path : changedPaths)
        if (path == MusicFile) result.music = true;
    if (!started) {
        // Any save may be the fix: try the whole start-up again.
        bool relevant = std::any_of(changedPaths.begin(), changedPaths.end(),
                                    [](const std::string& path) { return path != MusicFile; });
        // A batch of only "demo.mp3" sets music and leaves the engine down; "demo.mp3" with any
        // other path also retries the start.
        if (relevant) {
            result.production = Start(startSize);
            result.failed = !result.production;
        }
        return result;
    }
    for (const std::string& path : changedPaths) {
        if (ProductionSession::IsStubPath(path)) {
            production.ReloadStub(path);
        } else if (path == ProductionFile) {
            // A refused document does not end the loop, so stubs later in the same batch are still
            // reloaded. Stub outcomes are not part of the result.
            if (production.ReloadProduction()) result.production = true;
            else result.failed = true;
        }
    }
    return result;
}

ReloadResult PreviewSession::ReloadAll() {
    ReloadResult result;
    result.music = true;
    if (!started) {
        result.production = Start(startSize);
        result.failed = !result.production;
        return result;
    }
    production.ReloadStubFolder();
    result.production = production.ReloadProduction();
    result.failed = !result.production;
    return result;
}

void PreviewSession::Render(float timeInBeats, int widthPx, int heightPx) {
    // Returning here leaves startSize alone: a window resized while the engine is down takes
    // effect at the first Render after a successful start.
    if (!started) {
        OpenGLAPI::ClearWindow(IdleColor);
        return;
    }
    // A minimised window reports no size: keep the targets as they are.
    if (widthPx > 0 && heightPx > 0) {
        startSize = Vec2(static_cast<float>(widthPx), static_cast<float>(heightPx));
        production.Resize(startSize);
    }
    production.RenderFrame(timeInBeats);
}

bool PreviewSession::ReadPicture(int widthPx, int heightPx, RgbImage& picture) {
    OpenGLAPI* openGL = EngineServices::openGL;
    if (!started || !openGL || widthPx <= 0 || heightPx <= 0) return false;
    // Four bytes per pixel, multiplied as size_t from the first factor on: 1920 x 1080 needs
    // 8,294,400 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(widthPx) * heightPx * 4);
    openGL->BindFrameBuffer(0);  // the window's; its back buffer is the one read
    openGL->ReadPixelsRGBA(widthPx, heightPx, rgba.data());
    return RgbImageFromBottomUpRgba(widthPx, heightPx, rgba, picture);
}

void PreviewSession::ForgetOpenGLState() {
    if (EngineServices::openGL) EngineServices::openGL->ForgetState();
}

std::vector<float> PreviewSession::ClipStarts() const {
    std::vector<float> starts;
    const MovieNode* movie = production.Current().movie;
    if (!movie) return starts;
    // Starts come track by track, neither sorted nor freed of duplicates: tracks starting at {0,
    // 16} and {8} give 0, 16, 8.
    for (const auto& track : movie->tracks)
        for (ClipNode* clip : track) starts.push_back(clip->startTime.Value());
    return starts;
}
