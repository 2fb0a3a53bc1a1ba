#include "platform/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "system/Logger.h"
#include "system/System.h"

static const int SampleRateHz = 44100;
static const int OutputChannels = 2;
static const int ChunkSizeSamples = 2048;

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::StartSubsystem() {
    if (!subsystemStarted) subsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return subsystemStarted;
}

void SdlAudio::ReportDevices() {
    if (!StartSubsystem()) return;
    int count = SDL_GetNumAudioDevices(0);
    for (int index = 0; index < count; ++index) {
        const char* name = SDL_GetAudioDeviceName(index, 0);
        LOG_INFO("dev %d: %s\n", index + 1, name ? name : "");
    }
}

bool SdlAudio::Open() {
    if (deviceOpen) return true;
    if (!StartSubsystem() ||
        Mix_OpenAudio(SampleRateHz, MIX_DEFAULT_FORMAT, OutputChannels, ChunkSizeSamples) != 0) {
        LOG_ERROR("Can't initialize audio");
        LOG_INFO("Audio: %s", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    deviceOpen = true;
    return true;
}

void SdlAudio::LoadMusic(const std::wstring& path) {
    if (!deviceOpen || music) return;
    music = Mix_LoadMUS(System::ToNarrow(path).c_str());
}

void SdlAudio::PlayFromStart() {
    if (music) Mix_PlayMusic(music, 0);  // 0: once, from the beginning
}

void SdlAudio::PlayFrom(double seconds) {
    if (!music) return;
    Mix_PlayMusic(music, 0);
    Mix_ResumeMusic();  // a restart does not clear an earlier pause
    if (seconds > 0.0) Mix_SetMusicPosition(seconds);
}

void SdlAudio::Pause() {
    if (music) Mix_PauseMusic();
}

bool SdlAudio::ReplaceMusic(const std::wstring& path) {
    if (!deviceOpen) return false;
    if (music) {
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
    LoadMusic(path);
    return music != nullptr;
}

void SdlAudio::Close() {
    if (music) {
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
    if (deviceOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        deviceOpen = false;
    }
    if (subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
    }
}
