#pragma once
// One preview run on an open window: the overlay, the watch on the production
// folder, the engine session and the transport, and the frame that ties them
// together (keys, saved files, drawing). Playing, it draws frame after frame;
// paused, it draws only when something changed what the window shows and
// otherwise sleeps until it may have. RunPreview drives it until the user
// quits; a measuring program can drive it turn by turn, so that what it
// measures is what an author runs.
#include <atomic>
#include <cstdint>
#include <functional>

#include "edit/ControlDispatcher.h"
#include "edit/ControlTarget.h"
#include "edit/EditSession.h"
#include "platform/ImGuiLayer.h"
#include "preview/ChangeDebouncer.h"
#include "preview/EditorSelection.h"
#include "preview/FolderWatchThread.h"
#include "preview/MusicPeaksLoader.h"
#include "preview/MusicTransport.h"
#include "preview/PlaybackControl.h"
#include "preview/PreviewOptions.h"
#include "preview/DocumentGraphCommands.h"
#include "preview/PreviewOverlay.h"
#include "preview/PreviewSession.h"
#include "preview/ProfilerPanel.h"
#include "preview/ProblemLog.h"
#include "platform/SdlClock.h"
#include "system/ControlServer.h"

class SdlAudio;
class SdlPreviewWindow;

// The music side of the transport, on the SDL audio output.
class AudioTransport : public MusicTransport {
public:
    explicit AudioTransport(SdlAudio& audio) : audio(audio) {}
    void PlayFrom(double seconds) override;
    void Pause() override;

private:
    SdlAudio& audio;
};

// Everything one preview run holds, in the order it is made: the window (and
// its context) outlives the overlay and the engine. It is also what the
// control port drives: the transport and the save key.
class PreviewRun : public ControlTarget {
public:
    static constexpr uint32_t NoWaitLimit = UINT32_MAX;

    // options, audio and window must outlive the run. A stub edit that does
    // not compile keeps the last picture rather than none.
    PreviewRun(const PreviewOptions& options, SdlAudio& audio, SdlPreviewWindow& window);

    // Begin, then frames until the user quits or the window closes.
    void Run();
    // Starts the overlay and the folder watch, and the production when it can start.
    void Begin();
    // One turn of the loop: events and keys, settled saves applied, then a
    // frame (the movie and the overlay, drawn and shown) when playing or when
    // something changed what the window shows. Paused with nothing changed it
    // draws nothing and sleeps until the next event, until a pending save
    // settles, or at most waitLimitMs. False once the user quits or the
    // window closed (nothing drawn then).
    bool Frame(uint32_t waitLimitMs = NoWaitLimit);
    // Safe on any thread: the next turn draws a frame, and a sleeping one
    // wakes. For what changes the picture from outside the loop.
    void Wake();

    // Settled batches of saved files applied so far (F5 not counted).
    int SavesApplied() const { return savesApplied; }
    const PreviewSession& Session() const { return session; }
    // Where playback stands, for a caller that pauses or seeks as the keys would.
    PlaybackControl& Transport() { return control; }
    // The edits of the running production, shared by the keys and the control port.
    EditSession& Edits() { return edits; }
    // What the editor's panels show as selected.
    EditorSelection& Selection() { return selection; }
    // The music lane's outline, decoded on a worker thread once the overlay starts.
    MusicPeaksLoader& MusicOutline() { return musicPeaks; }
    // "Cadence preview · beat ...", ending in " · unsaved" while edits are not saved.
    std::string Title() const;

    // The control port's view of the preview (on the loop's thread).
    TransportState Transport() const override;
    void Seek(float beat) override { control.SeekTo(beat); }
    void Play() override { control.Resume(); }
    void Pause() override { control.Pause(); }
    void SetLoop(float from, float to) override { control.SetLoop(from, to); }
    void ClearLoop() override { control.ClearLoop(); }
    // As Ctrl+S: writes demo.vtr and logs "Saved demo.vtr (N bytes)".
    bool Save(std::string& file, size_t& bytes, std::string& error) override;
    // Draws the next frame now, as the loop would, and writes the movie's
    // picture, read back before the overlay is drawn over it.
    bool WriteFrame(const std::string& file, int& widthPx, int& heightPx,
                    std::string& error) override;

private:
    void StartPlayback();
    // A file dropped on the window, imported as one undo step (into the
    // selected clip's scene); a refusal is a problem entry.
    void ImportDropped(const std::string& file);
    void HandleKeys(bool& quit);
    // A reload's outcome: the transport follows the production, the music
    // reloads, and the problems panel keeps only what this reload reported.
    void ApplyReload(const std::function<ReloadResult()>& reload);
    // The movie at the playhead, the overlay and the title, shown; picture,
    // when given, gets the movie's picture without the overlay (left as it
    // was when it cannot be read).
    void Draw(uint32_t startMs, RgbImage* picture = nullptr);
    // True when the overlay asked for a seek or edited the document: the
    // next frame shows what it did.
    bool DrawOverlay(float frameMs);
    // The edit session follows the production that is running now.
    void AttachDocument();
    // Drops saved paths that must not reload: the preview's own save, and a
    // change on disk while there are unsaved edits (with one Warning).
    void FilterOwnAndConflictingSaves(std::vector<std::string>& settled);
    // Edits may have moved clips or changed the tempo: the transport follows.
    void FollowTimeline();
    // Writes demo.vtr.autosave while there are unsaved edits, at most every so often.
    void AutosaveWhenDue(uint32_t nowMs);
    void WriteAutosave();
    // One Warning when an autosave newer than demo.vtr is lying there.
    void ReportNewerAutosave();

    const PreviewOptions& options;
    SdlAudio& audio;
    SdlPreviewWindow& window;
    AudioTransport music;
    ImGuiLayer imgui;
    ProblemLog problems;
    FolderWatchThread watcher;
    ChangeDebouncer debouncer;
    SdlClock clock;
    PreviewSession session;
    PlaybackControl control;
    PreviewOverlay overlay;
    ProfilerPanel profilerPanel;  // times frames only while shown
    EditSession edits;
    DocumentGraphCommands graphCommands{edits};
    ControlDispatcher dispatcher{edits, *this};
    ControlServer controlServer;
    std::string lastSavedText;   // what the last save wrote, to know it when the watcher reports it
    uint32_t autosaveDueMs = 0;  // 0 while nothing is unsaved
    bool edited = false;  // an edit, undo or redo since the transport last followed the timeline
    bool escapeArmed = false;  // Escape was pressed once with unsaved edits
    bool quitByKey = false;
    bool overlayShown = true;
    bool playbackStarted = false;  // the first successful start places the playhead at --beat
    // The first frame is drawn even when paused, and a frame the overlay has
    // not settled in (or that sought elsewhere) is followed by one more.
    bool redrawNeeded = true;
    std::atomic<bool> frameRequested{false};  // by Wake, on any thread
    float smoothedFrameMs = 0.0f;
    uint32_t lastFrameMs = 0;  // when the last drawn frame began
    uint32_t sleptMs = 0;      // waiting for events since then, not part of a frame
    int savesApplied = 0;
    EditorSelection selection;  // what the panels show as selected
    // Last: its worker wakes the loop, so it stops before the rest goes.
    MusicPeaksLoader musicPeaks{[this] { Wake(); }};
};
