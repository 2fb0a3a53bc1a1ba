/*
 * Keeps the playhead in beats and the music in step with it. The time is worked out from an
 * anchor, a beat and the millisecond it belongs to: SetTime renews both, and Update adds the time
 * passed since. Jumps, resuming and a changed production go through SetTime, then start the music
 * from the resulting beat if playing. The clock is known only from the nowMs given to Start,
 * Update and ChangeProduction; calls in between use the last value.
 */
#include "preview/PlaybackControl.h"

#include <algorithm>
#include <cstdio>

#include "system/Logger.h"

namespace {

// How far apart two beats must be for a clip start to count as another one:
// PageUp right on a clip start goes to the one before.
constexpr float SameBeat = 0.001f;

std::vector<float> SortedStarts(std::vector<float> starts) {
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

}  // namespace

PlaybackControl::PlaybackControl(MusicTransport& music, float beatsPerMinute, float lengthInBeats,
                                 std::vector<float> clipStarts)
    : music(music),
      beatsPerMinute(beatsPerMinute),
      lengthInBeats(std::max(lengthInBeats, 0.0f)),
      clipStarts(SortedStarts(std::move(clipStarts))) {
    // this-> picks the member, already held at 0 or above, not the parameter of the same name.
    loop.endInBeats = this->lengthInBeats;  // L alone loops the whole movie
}

double PlaybackControl::SecondsAt(float beat) const {
    // At 120 beats per minute, beat 8 is 4 seconds.
    return beatsPerMinute > 0.0f ? static_cast<double>(beat) * 60.0 / beatsPerMinute : 0.0;
}

void PlaybackControl::SetTime(float beat) {
    timeInBeats = std::clamp(beat, 0.0f, lengthInBeats);
    anchorInBeats = timeInBeats;
    anchorMs = lastNowMs;
}

void PlaybackControl::Start(float beat, uint32_t nowMs) {
    lastNowMs = nowMs;
    SetTime(beat);
    // Resume does nothing unless paused, so this has to be set for the music to begin.
    paused = true;
    Resume();
}

void PlaybackControl::Update(uint32_t nowMs) {
    lastNowMs = nowMs;
    if (paused) {
        anchorMs = nowMs;  // a pause holds the time, however long it lasts
        return;
    }
    // Unsigned difference: a wrap of the millisecond counter changes nothing.
    uint32_t elapsedMs = nowMs - anchorMs;
    float beatsPerSecond = beatsPerMinute / 60.0f;
    // From anchor beat 4 at 120 beats per minute, 500 ms give 4 + 500 * 2 / 1000 = 5. Counting
    // from the anchor keeps rounding from adding up frame by frame.
    float time = anchorInBeats + static_cast<float>(elapsedMs) * beatsPerSecond / 1000.0f;
    // Tested before the movie's end, because a loop over the whole movie reaches both at once and
    // must go round, not pause. Playing from beyond the loop's end also jumps to its start.
    if (loop.Active() && time >= loop.endInBeats) {
        SeekTo(loop.startInBeats);
        return;
    }
    if (time >= lengthInBeats) {
        SetTime(lengthInBeats);
        Pause();
        return;
    }
    timeInBeats = time;
}

void PlaybackControl::SeekTo(float beat) {
    SetTime(beat);
    LOG_INFO("Seek to beat %.2f", timeInBeats);
    if (!paused) music.PlayFrom(SecondsAt(timeInBeats));
}

void PlaybackControl::Pause() {
    if (paused) return;
    paused = true;
    music.Pause();
    LOG_INFO("Paused at beat %.2f", timeInBeats);
}

void PlaybackControl::Resume() {
    if (!paused) return;
    // Playing on from the very end starts over.
    if (timeInBeats >= lengthInBeats) SetTime(loop.Active() ? loop.startInBeats : 0.0f);
    // While playing, Update moves only timeInBeats, so after a pause the anchor can still hold an
    // older beat; without this the playhead would fall back to it.
    SetTime(timeInBeats);
    paused = false;
    music.PlayFrom(SecondsAt(timeInBeats));
    LOG_INFO("Playing from beat %.2f", timeInBeats);
}

void PlaybackControl::SetLoop(float startInBeats, float endInBeats) {
    loop.startInBeats = startInBeats;
    loop.endInBeats = endInBeats;
    loop.enabled = true;
    LogLoop();
}

void PlaybackControl::ClearLoop() {
    loop.enabled = false;
    LogLoop();
}

void PlaybackControl::LogLoop() const {
    if (loop.Active()) {
        LOG_INFO("Loop %.2f to %.2f", loop.startInBeats, loop.endInBeats);
    } else if (loop.enabled) {
        LOG_INFO("Loop %.2f to %.2f (off until its end is after its start)", loop.startInBeats,
                 loop.endInBeats);
    } else {
        LOG_INFO("Loop %.2f to %.2f (off)", loop.startInBeats, loop.endInBeats);
    }
}

void PlaybackControl::Handle(PreviewKey key) {
    switch (key) {
        case PreviewKey::PauseResume:
            if (paused) Resume();
            else Pause();
            break;
        case PreviewKey::BeatBack: SeekTo(timeInBeats - 1.0f); break;
        case PreviewKey::BeatForward: SeekTo(timeInBeats + 1.0f); break;
        case PreviewKey::FourBeatsBack: SeekTo(timeInBeats - 4.0f); break;
        case PreviewKey::FourBeatsForward: SeekTo(timeInBeats + 4.0f); break;
        case PreviewKey::PreviousClip: {
            float target = 0.0f;  // before the first clip: the start of the movie
            // The starts ascend, so the last one to pass the test is the nearest: with starts 0, 8
            // and 16, beat 10 goes to 8 and beat 8 goes to 0.
            for (float start : clipStarts)
                if (start < timeInBeats - SameBeat) target = start;
            SeekTo(target);
            break;
        }
        case PreviewKey::NextClip:
            // The first start ahead is the nearest; past the last one the playhead stays where it
            // is.
            for (float start : clipStarts) {
                if (start > timeInBeats + SameBeat) {
                    SeekTo(start);
                    break;
                }
            }
            break;
        case PreviewKey::Home: SeekTo(0.0f); break;
        case PreviewKey::LoopStart:
            loop.startInBeats = timeInBeats;
            LogLoop();
            break;
        case PreviewKey::LoopEnd:
            loop.endInBeats = timeInBeats;
            LogLoop();
            break;
        case PreviewKey::LoopToggle:
            loop.enabled = !loop.enabled;
            LogLoop();
            break;
        case PreviewKey::ToggleOverlay:
        case PreviewKey::ToggleProfiler:
        case PreviewKey::Reload:
        case PreviewKey::Save:
        case PreviewKey::Undo:
        case PreviewKey::Redo:
        case PreviewKey::Quit: break;  // the preview loop's own keys
    }
}

void PlaybackControl::ChangeProduction(float newBeatsPerMinute, float newLengthInBeats,
                                       std::vector<float> newClipStarts, uint32_t nowMs) {
    lastNowMs = nowMs;
    // Has to be compared before lengthInBeats changes. When 64 beats grow to 80, a loop ending at
    // 64 now ends at 80, while one ending at 32 stays.
    bool loopWasWholeMovie = loop.endInBeats == lengthInBeats;
    beatsPerMinute = newBeatsPerMinute;
    lengthInBeats = std::max(newLengthInBeats, 0.0f);
    clipStarts = SortedStarts(std::move(newClipStarts));
    loop.startInBeats = std::min(loop.startInBeats, lengthInBeats);
    loop.endInBeats = loopWasWholeMovie ? lengthInBeats : std::min(loop.endInBeats, lengthInBeats);
    SetTime(timeInBeats);
    if (!paused) music.PlayFrom(SecondsAt(timeInBeats));
}

void PlaybackControl::RestartMusic() {
    SetTime(timeInBeats);
    if (!paused) music.PlayFrom(SecondsAt(timeInBeats));
}

std::string PlaybackControl::Title() const {
    char text[160];
    int length =
        std::snprintf(text, sizeof(text), "Cadence preview \u00b7 beat %.2f / %.2f \u00b7 %s",
                      timeInBeats, lengthInBeats, paused ? "paused" : "playing");
    // snprintf returns the length the whole text needs, which can exceed the buffer; the loop is
    // appended only when there is room behind the first part.
    if (loop.Active() && length > 0 && static_cast<size_t>(length) < sizeof(text))
        std::snprintf(text + length, sizeof(text) - length, " \u00b7 loop %.2f\u2013%.2f",
                      loop.startInBeats, loop.endInBeats);
    return text;
}
