#include "preview/PreviewRun.h"

#include "app/ProductionFiles.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPreviewWindow.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

const std::wstring MusicFile = System::ToWide(ProductionFiles::Music);
constexpr float FrameTimeSmoothing = 0.1f;  // weight of the newest frame in the shown average

}  // namespace

void AudioTransport::PlayFrom(double seconds) { audio.PlayFrom(seconds); }

void AudioTransport::Pause() { audio.Pause(); }

PreviewRun::PreviewRun(const PreviewOptions& options, SdlAudio& audio, SdlPreviewWindow& window)
    : options(options),
      audio(audio),
      window(window),
      music(audio),
      session(window),
      control(music, 0.0f, 0.0f, {}) {
    session.SetQuality(options.quality.Resolve());
}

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

void PreviewRun::Begin() {
    if (imgui.Start(window.Window())) window.SetOverlay(&imgui);
    watcher.Start(".");
    if (session.Start(
            Vec2(static_cast<float>(window.WidthPx()), static_cast<float>(window.HeightPx()))))
        StartPlayback();
    lastFrameMs = clock.NowMs();
}

bool PreviewRun::Frame() {
    window.PumpMessages();
    bool quit = false;
    HandleKeys(quit);
    if (quit) return false;

    uint32_t nowMs = clock.NowMs();
    for (const std::string& path : watcher.TakeChanges()) debouncer.Add(path, nowMs);
    std::vector<std::string> settled = debouncer.TakeSettled(nowMs);
    if (!settled.empty()) {
        ApplyReload([this, &settled] { return session.Apply(settled); });
        ++savesApplied;
    }

    control.Update(clock.NowMs());
    session.Render(control.TimeInBeats(), window.WidthPx(), window.HeightPx());
    float frameMs = static_cast<float>(nowMs - lastFrameMs);
    lastFrameMs = nowMs;
    smoothedFrameMs += (frameMs - smoothedFrameMs) * FrameTimeSmoothing;
    DrawOverlay(smoothedFrameMs);
    window.SetTitle(control.Title());
    window.Present();
    return true;
}

void PreviewRun::Run() {
    Begin();
    while (window.IsRunning() && Frame()) {}
    LOG_INFO("Preview closed at beat %.2f", control.TimeInBeats());
}
