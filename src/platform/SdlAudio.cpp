#include "platform/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/Logger.h"
#include "system/System.h"

static const int SampleRateHz = 44100;
static const int OutputChannels = 2;
static const int ChunkSizeSamples = 2048;

namespace {

// Standard error sent to /dev/null while alive: decoder libraries print their
// own notes there about a broken file, and the warning that follows says it all.
class QuietStandardError {
public:
    QuietStandardError() {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        if (saved >= 0) dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved = -1;
};

// The decoder is chosen by the ending, as loading by name does; other files by their content.
bool EndsWithMp3(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".mp3";
}

}  // namespace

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
    std::string file = System::ToNarrow(path);
    // Opened here, not by name in the decoder, so that only a regular file is
    // read: a named pipe would block the decoder's open for ever.
    bool otherKind = false;
    int fd = System::OpenRegularFile(file, &otherKind);
    if (fd < 0) {
        // Missing: no music in this production; another kind was named in a warning.
        if (!otherKind && errno != ENOENT)
            LOG_WARNING("Cannot decode %s: %s; going on without music", file.c_str(),
                        std::strerror(errno));
        return;
    }
    struct stat status = {};
    if (fstat(fd, &status) == 0 && status.st_size == 0) {
        close(fd);
        LOG_WARNING("Cannot decode %s: the file is empty; going on without music", file.c_str());
        return;
    }
    FILE* stream = fdopen(fd, "rb");
    SDL_RWops* source = stream ? SDL_RWFromFP(stream, SDL_TRUE) : nullptr;
    if (!source) {
        if (stream) fclose(stream);
        else close(fd);
        LOG_WARNING("Cannot decode %s: %s; going on without music", file.c_str(),
                    stream ? SDL_GetError() : std::strerror(errno));
        return;
    }
    {
        QuietStandardError quiet;
        // The decoder frees source, and closes the file, whether it succeeds or not.
        music = Mix_LoadMUSType_RW(source, EndsWithMp3(file) ? MUS_MP3 : MUS_NONE, SDL_TRUE);
    }
    if (!music)
        LOG_WARNING("Cannot decode %s: %s; going on without music", file.c_str(), Mix_GetError());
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
