#pragma once
// Music output through SDL2_mixer at 44100 Hz: lists the output devices, opens
// the default one and plays one music file from its start. Every failure
// leaves the player silent; only a device that cannot open is reported.
#include <string>

struct _Mix_Music;

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Logs "dev %d: %s\n" for every output device, numbered from 1.
    void ReportDevices();
    // False, with "Can't initialize audio" at Error, when no device opens.
    bool Open();
    // A missing or undecodable file means silence, without a message.
    void LoadMusic(const std::wstring& path);
    void PlayFromStart();
    // Plays the music from seconds into it (the preview's seeks and resumes).
    void PlayFrom(double seconds);
    void Pause();
    // Frees the loaded music and loads path in its place (the preview's reload);
    // false when the new file cannot be decoded, which leaves silence.
    bool ReplaceMusic(const std::wstring& path);
    // Stops the music and releases the device; safe to call more than once.
    void Close();

private:
    bool StartSubsystem();

    bool subsystemStarted = false;
    bool deviceOpen = false;
    _Mix_Music* music = nullptr;
};
