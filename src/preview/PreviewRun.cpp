#include "preview/PreviewRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/ProductionFiles.h"
#include "edit/ImportEdit.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/Document.h"
#include "graph/PropertiesNode.h"
#include "scene/MovieNode.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPreviewWindow.h"
#include "preview/KeyFocus.h"
#include "shaders/PassBuildQueue.h"
#include "system/Logger.h"
#include "system/OutputFile.h"
#include "system/PngEncoder.h"
#include "system/System.h"

namespace {

const std::wstring MusicFile = System::ToWide(ProductionFiles::Music);
constexpr float FrameTimeSmoothing = 0.1f;  // weight of the newest frame in the shown average
constexpr uint32_t AutosaveEveryMs = 30000;
const std::string AutosaveFile = std::string(ProductionFiles::Document) + ".autosave";
const char* const EscapeQuestion = "Unsaved edits: Escape again quits without saving, Ctrl+S saves";

}  // namespace

void AudioTransport::PlayFrom(double seconds) { audio.PlayFrom(seconds); }

void AudioTransport::Pause() { audio.Pause(); }

PreviewRun::PreviewRun(const PreviewOptions& options, SdlAudio& audio, SdlPreviewWindow& window)
    : options(options),
      audio(audio),
      window(window),
      music(audio),
      watcher([&window] { window.Wake(); }),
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
    std::deque<Problem> before = problems.Entries();
    problems.Clear();
    ReloadResult result = reload();
    // A refused change leaves the old problems standing, before the new ones.
    if (result.failed) problems.Prepend(before);
    if (result.production) AttachDocument();
    // New nodes may take the addresses of freed ones: spans are named anew.
    if (result.production) profilerPanel.Restart();
    if (result.production && session.Started()) StartPlayback();
    if (result.music) {
        audio.ReplaceMusic(MusicFile);
        control.RestartMusic();
        if (imgui.Started()) musicPeaks.Load(ProductionFiles::Music);
        LOG_INFO("Reloaded %s", ProductionFiles::Music);
    }
}

void PreviewRun::HandleKeys(bool& quit) {
    std::vector<PreviewKey> keys = window.TakeKeys();
    // A field being typed in or dragged keeps the keys it uses for itself.
    KeyFocus::DropKeysTheFieldTakes(keys, overlayShown && imgui.Started());
    if (overlayShown && imgui.Started()) overlay.TakeGraphKeys(keys, selection);
    for (PreviewKey key : keys) {
        const bool armed = escapeArmed;
        escapeArmed = false;  // any other key takes the question back
        switch (key) {
            case PreviewKey::Quit:
                if (!armed && edits.HasDocument() && edits.Unsaved()) {
                    escapeArmed = true;
                    LOG_WARNING("%s", EscapeQuestion);
                    break;
                }
                quit = true;
                quitByKey = true;
                return;
            case PreviewKey::ToggleOverlay: overlayShown = !overlayShown; break;
            case PreviewKey::ToggleProfiler: profilerPanel.Toggle(); break;
            case PreviewKey::Reload: ApplyReload([this] { return session.ReloadAll(); }); break;
            case PreviewKey::Save: {
                std::string file, error;
                size_t bytes = 0;
                Save(file, bytes, error);
                break;
            }
            case PreviewKey::Undo:
                edits.Undo();
                edited = true;
                break;
            case PreviewKey::Redo:
                edits.Redo();
                edited = true;
                break;
            default: control.Handle(key); break;
        }
    }
}

bool PreviewRun::DrawOverlay(float frameMs) {
    if (!overlayShown || !imgui.Started()) {
        overlay.EndEditGesture();
        return false;
    }
    imgui.NewFrame();
    OverlayState state;
    state.control = &control;
    state.movie = session.Started() ? session.CurrentPlayback().movie : nullptr;
    state.problems = &problems;
    state.frameMs = frameMs;
    state.unsaved = edits.HasDocument() && edits.Unsaved();
    state.notice = escapeArmed ? EscapeQuestion : nullptr;
    state.profiler = &profilerPanel;
    state.framesPerSecond = frameMs > 0.0f ? 1000.0f / frameMs : 0.0f;
    state.edits = edits.HasDocument() ? &edits : nullptr;
    state.selection = &selection;
    state.music = musicPeaks.Peaks();
    state.pictures = true;  // the overlay is drawn: the window's GL context is current
    state.graphCommands = edits.HasDocument() ? &graphCommands : nullptr;
    const size_t revision = edits.History().Revision();
    std::optional<float> seek = overlay.Build(state);
    imgui.Render();
    // ImGui drew with its own OpenGL calls: the GL layer's cache is stale now.
    session.ForgetOpenGLState();
    if (seek) control.SeekTo(*seek);
    // A panel's edit may have moved clips: the transport follows before the next frame.
    const bool overlayEdited = overlay.TakeEdited() || edits.History().Revision() != revision;
    if (overlayEdited) edited = true;
    return seek.has_value() || overlayEdited;
}

void PreviewRun::Begin() {
    if (imgui.Start(window.Window())) window.SetOverlay(&imgui);
    watcher.Start(".");
    // Only the overlay shows the music's outline: without it, no decoding.
    if (imgui.Started()) musicPeaks.Load(ProductionFiles::Music);
    if (session.Start(
            Vec2(static_cast<float>(window.WidthPx()), static_cast<float>(window.HeightPx())))) {
        AttachDocument();
        StartPlayback();
    }
    ReportNewerAutosave();
    if (!options.controlAddress.empty()) {
        // A paused loop sleeps until something happens: a request wakes it.
        controlServer.SetWakeUp([this] { window.Wake(); });
        std::string error;
        if (controlServer.Start(options.controlAddress, error))
            LOG_INFO("Control port listening on %s", controlServer.Address().c_str());
        else LOG_ERROR("%s", error.c_str());
    }
    lastFrameMs = clock.NowMs();
}

void PreviewRun::ImportDropped(const std::string& file) {
    if (!edits.HasDocument()) {
        LOG_ERROR("Cannot import %s: the production did not start", file.c_str());
        return;
    }
    // Into the scene of the selected clip, when a clip is selected.
    std::optional<int32_t> scene;
    if (Node* clip = edits.Find(selection.nodeId); clip && clip->type == ClipType)
        if (Slot* slot = clip->FindInput("scene"); slot && slot->RawSource())
            if (const int32_t* id = edits.Model().IdOf(slot->RawSource())) scene = *id;
    StructureEdits::IdMap ids;
    std::string error;
    std::unique_ptr<GraphChange> change =
        ImportEdit::Import(edits.Model(), file, scene, ids, error);
    if (!change) {
        LOG_ERROR("Cannot import %s", error.c_str());
        return;
    }
    edits.History().Keep(std::move(change));
    LOG_INFO("Imported %s: %zu nodes", file.c_str(), ids.size());
}

bool PreviewRun::Frame(uint32_t waitLimitMs) {
    window.PumpMessages();
    bool quit = false;
    HandleKeys(quit);
    // A closed window must not be slept on: nothing would wake it.
    if (quit || !window.IsRunning()) return false;
    bool changed = window.TakeChanged();
    if (frameRequested.exchange(false)) changed = true;

    uint32_t nowMs = clock.NowMs();
    for (const std::string& path : watcher.TakeChanges()) debouncer.Add(path, nowMs);
    std::vector<std::string> settled = debouncer.TakeSettled(nowMs);
    FilterOwnAndConflictingSaves(settled);
    if (!settled.empty()) {
        ApplyReload([this, &settled] { return session.Apply(settled); });
        ++savesApplied;
        changed = true;
    }

    // Files dropped on the window are imported, each one undo step.
    for (const std::string& file : window.TakeDroppedFiles()) {
        ImportDropped(file);
        changed = true;
        edited = true;
    }
    // Requests are applied between frames; the frame drawn next shows them.
    if (controlServer.AnswerPending(
            [this](std::string_view line) { return dispatcher.Handle(line); },
            [] { return ControlDispatcher::LineTooLongReply(ControlServer::MaxLineBytes); }) > 0) {
        changed = true;
        edited = true;
    }
    // Only an edit moves clips or changes the tempo; reloads set the production anew.
    if (edited) FollowTimeline();
    edited = false;
    nowMs = clock.NowMs();
    AutosaveWhenDue(nowMs);

    if (control.Paused() && !changed && !redrawNeeded) {
        // The picture cannot change before the next event, settled save or autosave.
        uint32_t waitMs = waitLimitMs;
        if (debouncer.Pending()) waitMs = std::min(waitMs, debouncer.MsUntilSettled(nowMs));
        if (autosaveDueMs != 0) {
            const int32_t untilAutosave = static_cast<int32_t>(autosaveDueMs - nowMs);
            waitMs = std::min(waitMs, static_cast<uint32_t>(std::max(untilAutosave, 0)));
        }
        window.WaitForEvent(waitMs);
        sleptMs += clock.NowMs() - nowMs;
        return true;
    }
    Draw(nowMs);
    return true;
}

void PreviewRun::Draw(uint32_t startMs, RgbImage* picture) {
    control.Update(clock.NowMs());
    // The panel times frames only while it can be seen.
    profilerPanel.SetTiming(overlayShown && imgui.Started());
    profilerPanel.BeginFrame(control.TimeInBeats());
    session.Render(control.TimeInBeats(), window.WidthPx(), window.HeightPx());
    if (picture) session.ReadPicture(window.WidthPx(), window.HeightPx(), *picture);
    // The time since the last drawn frame began, without the sleep between:
    // the overlay shows what frames cost, not how long the preview was idle.
    float frameMs = static_cast<float>(startMs - lastFrameMs - sleptMs);
    profilerPanel.EndFrame(startMs, frameMs);
    lastFrameMs = startMs;
    sleptMs = 0;
    smoothedFrameMs += (frameMs - smoothedFrameMs) * FrameTimeSmoothing;
    bool sought = DrawOverlay(smoothedFrameMs);
    // Programs still building switch at a frame start: a paused preview draws on until then.
    redrawNeeded = sought ||
                   (overlayShown && (imgui.NeedsAnotherFrame() || overlay.NeedsAnotherFrame())) ||
                   PassBuildQueue::Instance().WaitingCount() > 0;
    window.SetTitle(Title());
    window.Present();
}

void PreviewRun::Wake() {
    frameRequested = true;
    window.Wake();
}

void PreviewRun::AttachDocument() { edits.Attach(session.Started() ? &session.Model() : nullptr); }

std::string PreviewRun::Title() const {
    return control.Title() + (edits.HasDocument() && edits.Unsaved() ? " \u00b7 unsaved" : "");
}

TransportState PreviewRun::Transport() const {
    TransportState state;
    state.beat = control.TimeInBeats();
    state.length = control.LengthInBeats();
    state.beatsPerMinute = control.BeatsPerMinute();
    state.playing = !control.Paused();
    state.looping = control.Loop().Active();
    state.loopFrom = control.Loop().startInBeats;
    state.loopTo = control.Loop().endInBeats;
    return state;
}

bool PreviewRun::Save(std::string& file, size_t& bytes, std::string& error) {
    file = ProductionFiles::Document;
    if (!edits.Save(file, bytes, error)) {
        LOG_ERROR("%s", error.c_str());
        return false;
    }
    size_t length = 0;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(file), &length);
    lastSavedText.assign(text ? text.get() : "", text ? length : 0);
    LOG_INFO("Saved %s (%zu bytes)", file.c_str(), bytes);
    std::error_code ignored;  // there may be none
    std::filesystem::remove(AutosaveFile, ignored);
    autosaveDueMs = 0;
    return true;
}

bool PreviewRun::WriteFrame(const std::string& file, int& widthPx, int& heightPx,
                            std::string& error) {
    if (!session.Started()) {
        error = "The production did not start: there is no frame to write.";
        return false;
    }
    // A pipe, a device or a socket could keep the loop waiting for a reader:
    // a frame goes only to a file, which is written under a temporary name.
    const OutputTarget target = OutputFile::Resolve(file);
    if (target.kind != OutputTarget::File) {
        error = "Cannot write " + file + ": " +
                (target.kind == OutputTarget::Refused ? target.reason : "it is " + target.reason) +
                ", and a frame is written only to a file.";
        return false;
    }
    // Edits answered before this request must show, as in any next frame.
    FollowTimeline();
    RgbImage picture;
    Draw(clock.NowMs(), &picture);
    if (!picture.IsWellFormed()) {
        error = "The window shows no picture to write (it has no size).";
        return false;
    }
    std::vector<uint8_t> png;
    if (!PngEncoder::WriteFile(picture, file, png, error)) {
        if (!error.empty() && error.back() != '.') error += '.';
        return false;
    }
    widthPx = picture.widthPx;
    heightPx = picture.heightPx;
    LOG_INFO("Wrote the frame at beat %.2f to %s (%d x %d)", control.TimeInBeats(), file.c_str(),
             widthPx, heightPx);
    return true;
}

void PreviewRun::FilterOwnAndConflictingSaves(std::vector<std::string>& settled) {
    auto document = std::find(settled.begin(), settled.end(), ProductionFiles::Document);
    if (document == settled.end()) return;
    size_t length = 0;
    std::unique_ptr<char[]> text =
        System::ReadFile(System::ToWide(ProductionFiles::Document), &length);
    const bool ownSave =
        text && !lastSavedText.empty() && std::string_view(text.get(), length) == lastSavedText;
    if (ownSave) {
        settled.erase(document);
        return;
    }
    if (!edits.HasDocument() || !edits.Unsaved()) return;
    settled.erase(document);
    LOG_WARNING(
        "%s changed on disk; the unsaved edits stay: Ctrl+S overwrites the file, F5 "
        "reloads it and drops the edits",
        ProductionFiles::Document);
}

void PreviewRun::FollowTimeline() {
    if (!session.Started() || !edits.HasDocument()) return;
    const Playback& playback = session.CurrentPlayback();
    if (!playback.movie || !playback.production || !playback.production->properties.Get()) return;
    const float length = playback.movie->GetLength();
    const float beatsPerMinute = playback.production->properties.Get()->bpm.Value();
    std::vector<float> starts = session.ClipStarts();
    std::sort(starts.begin(), starts.end());
    if (length == control.LengthInBeats() && beatsPerMinute == control.BeatsPerMinute() &&
        starts == control.ClipStarts())
        return;
    control.ChangeProduction(beatsPerMinute, length, std::move(starts), clock.NowMs());
}

void PreviewRun::AutosaveWhenDue(uint32_t nowMs) {
    if (!edits.HasDocument() || !edits.Unsaved()) {
        autosaveDueMs = 0;
        return;
    }
    if (autosaveDueMs == 0) autosaveDueMs = nowMs + AutosaveEveryMs;
    if (static_cast<int32_t>(nowMs - autosaveDueMs) < 0) return;
    WriteAutosave();
    autosaveDueMs = nowMs + AutosaveEveryMs;
}

void PreviewRun::WriteAutosave() {
    std::string error;
    if (edits.WriteCopy(AutosaveFile, error))
        LOG_INFO("Wrote %s: the edits are not saved in %s", AutosaveFile.c_str(),
                 ProductionFiles::Document);
    else LOG_ERROR("%s", error.c_str());
}

void PreviewRun::ReportNewerAutosave() {
    std::error_code missing;
    const auto autosaved = std::filesystem::last_write_time(AutosaveFile, missing);
    if (missing) return;
    const auto saved = std::filesystem::last_write_time(ProductionFiles::Document, missing);
    if (!missing && autosaved <= saved) return;
    LOG_WARNING(
        "%s is newer than %s: it holds edits that were never saved; nothing is loaded "
        "from it (rename it to %s to use them)",
        AutosaveFile.c_str(), ProductionFiles::Document, ProductionFiles::Document);
}

void PreviewRun::Run() {
    Begin();
    while (window.IsRunning() && Frame()) {}
    // Ended by a signal or by closing the window: keep the edits. A second
    // Escape is the user's choice to drop them.
    if (!quitByKey && edits.HasDocument() && edits.Unsaved()) WriteAutosave();
    LOG_INFO("Preview closed at beat %.2f", control.TimeInBeats());
}
