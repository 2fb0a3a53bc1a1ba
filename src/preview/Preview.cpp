#include "preview/Preview.h"

#include <functional>

#include "app/ProductionFiles.h"
#include "platform/ImGuiLayer.h"
#include "platform/SdlAudio.h"
#include "platform/SdlClock.h"
#include "platform/SdlPreviewWindow.h"
#include "preview/ChangeDebouncer.h"
#include "preview/PlaybackControl.h"
#include "preview/PreviewOptions.h"
#include "preview/PreviewOverlay.h"
#include "preview/PreviewSession.h"
#include "preview/ProblemLog.h"
#include "shaders/Pass.h"
#include "system/DebugOutput.h"
#include "system/FolderWatcher.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

const std::wstring MusicFile = System::ToWide(ProductionFiles::Music);
constexpr float FrameTimeSmoothing = 0.1f;  // weight of the newest frame in the shown average

class AudioTransport : public MusicTransport {
public:
    explicit AudioTransport(SdlAudio& audio) : audio(audio) {}
    void PlayFrom(double seconds) override { audio.PlayFrom(seconds); }
    void Pause() override { audio.Pause(); }

private:
    SdlAudio& audio;
};

// Everything one preview run holds, in the order it is made: the window (and
// its context) outlives the overlay and the engine.
class PreviewRun {
public:
    PreviewRun(const PreviewOptions& options, SdlAudio& audio, SdlPreviewWindow& window)
        : options(options), audio(audio), window(window), music(audio), session(window),
          control(music, 0.0f, 0.0f, {}) {
        session.SetQuality(options.quality.Resolve());
    }

    void Run();

private:
    void StartPlayback();
    void HandleKeys(bool& quit);
    // A reload's outcome: the transport follows the production, the music
    // reloads, and the problems panel keeps only what this reload reported.
    void ApplyReload(const std::function<ReloadResult()>& reload);
    void DrawOverlay(float frameMs);

    const PreviewOptions& options;
    SdlAudio& audio;
    SdlPreviewWindow& window;
    AudioTransport music;
    ImGuiLayer imgui;
    ProblemLog problems;
    FolderWatcher watcher;
    ChangeDebouncer debouncer;
    SdlClock clock;
    PreviewSession session;
    PlaybackControl control;
    PreviewOverlay overlay;
    bool overlayShown = true;
    bool playbackStarted = false;  // the first successful start places the playhead at --beat
    float smoothedFrameMs = 0.0f;
};

void PreviewRun::StartPlayback() {
    // The first frame of a new production builds every program and can take
    // long: draw it before the clock is read, so playback goes on from the
    // beat it was at (or begins at the requested one) without a jump.
    float beat = playbackStarted ? control.TimeInBeats() : options.startInBeats;
    session.Render(beat, window.WidthPx(), window.HeightPx());
    const Playback& playback = session.CurrentPlayback();
    control.ChangeProduction(playback.beatsPerMinute, playback.lengthInBeats, session.ClipStarts(),
                             clock.NowMs());
    if (playbackStarted) return;
    playbackStarted = true;
    control.Start(options.startInBeats, clock.NowMs());
}

void PreviewRun::ApplyReload(const std::function<ReloadResult()>& reload) {
    std::deque<ProblemLine> before = problems.Lines();
    problems.Clear();
    ReloadResult result = reload();
    // A refused change leaves the old problems standing, before the new ones.
    if (result.failed) problems.Prepend(before);
    if (result.production && session.Started()) StartPlayback();
    if (result.music) {
        audio.ReplaceMusic(MusicFile);
        control.RestartMusic();
        LOG_INFO("Reloaded %s", ProductionFiles::Music);
    }
}

void PreviewRun::HandleKeys(bool& quit) {
    for (PreviewKey key : window.TakeKeys()) {
        switch (key) {
            case PreviewKey::Quit: quit = true; return;
            case PreviewKey::ToggleOverlay: overlayShown = !overlayShown; break;
            case PreviewKey::Reload: ApplyReload([this] { return session.ReloadAll(); }); break;
            default: control.Handle(key); break;
        }
    }
}

void PreviewRun::DrawOverlay(float frameMs) {
    if (!overlayShown || !imgui.Started()) return;
    imgui.NewFrame();
    OverlayState state;
    state.control = &control;
    state.movie = session.Started() ? session.CurrentPlayback().movie : nullptr;
    state.problems = &problems;
    state.frameMs = frameMs;
    state.framesPerSecond = frameMs > 0.0f ? 1000.0f / frameMs : 0.0f;
    std::optional<float> seek = overlay.Build(state);
    imgui.Render();
    // ImGui drew with its own OpenGL calls: the GL layer's cache is stale now.
    session.ForgetOpenGLState();
    if (seek) control.SeekTo(*seek);
}

void PreviewRun::Run() {
    if (imgui.Start(window.Window())) window.SetOverlay(&imgui);
    watcher.Start(".");
    if (session.Start(Vec2(static_cast<float>(window.WidthPx()), static_cast<float>(window.HeightPx()))))
        StartPlayback();

    uint32_t lastFrameMs = clock.NowMs();
    bool quit = false;
    while (window.IsRunning() && !quit) {
        window.PumpMessage();
        HandleKeys(quit);
        if (quit) break;

        uint32_t nowMs = clock.NowMs();
        for (const std::string& path : watcher.TakeChanges()) debouncer.Add(path, nowMs);
        std::vector<std::string> settled = debouncer.TakeSettled(nowMs);
        if (!settled.empty()) ApplyReload([this, &settled] { return session.Apply(settled); });

        control.Update(clock.NowMs());
        session.Render(control.TimeInBeats(), window.WidthPx(), window.HeightPx());
        float frameMs = static_cast<float>(nowMs - lastFrameMs);
        lastFrameMs = nowMs;
        smoothedFrameMs += (frameMs - smoothedFrameMs) * FrameTimeSmoothing;
        DrawOverlay(smoothedFrameMs);
        window.SetTitle(control.Title());
        window.Present();
    }
    LOG_INFO("Preview closed at beat %.2f", control.TimeInBeats());
}

}  // namespace

int RunPreview(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    PreviewOptions options;
    std::string error;
    if (!ParsePreviewOptions(arguments, options, error)) {
        LOG_ERROR("%s", error.c_str());
        LOG_ERROR("Usage: %s", PreviewUsage());
        return 1;
    }
    // An edit that does not compile keeps the last picture rather than none.
    Pass::keepLastProgram = true;

    SdlAudio audio;
    audio.ReportDevices();
    audio.Open();
    audio.LoadMusic(MusicFile);

    SdlPreviewWindow window;
    if (!window.Open(options.widthPx, options.heightPx)) return 1;
    {
        PreviewRun run(options, audio, window);
        run.Run();
    }
    audio.Close();
    return 0;
}
