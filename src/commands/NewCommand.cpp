/*
 * Creates a production folder from the command line. RunNewCommand parses the options and makes
 * its checks before anything is written; Make then writes the stub library, the music and the two
 * documents, in that order. The order matters, because the engine loads the copied stubs and the
 * movie's length is measured from the finished MP3. When Make fails it has already said why, and
 * RunNewCommand removes what was written.
 */
#include "commands/NewCommand.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/NumberArguments.h"
#include "app/ProductionFiles.h"
#include "commands/EngineStubSource.h"
#include "commands/LogTally.h"
#include "commands/OffscreenEngine.h"
#include "commands/SilentMp3.h"
#include "commands/StarterDocuments.h"
#include "commands/TempoDetector.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "export/FfmpegPipe.h"
#include "platform/Mp3Decoder.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that ffmpeg
// inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double DefaultBpm = 120;
constexpr int DefaultLengthBeats = 64;
constexpr int MaxLengthBeats = 100000;
constexpr int BeatsPerBar = 4;

struct NewOptions {
    std::string folder;
    std::string music;
    double bpm = 0;  // 0: find it in the music
    // Used only for silent music; with --music the length is measured from the file instead.
    int lengthBeats = DefaultLengthBeats;
};

// Returns the exit status 2, so that a caller can report and leave in one statement.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "cadence new: %s\n%s", problem.c_str(), NewUsage().c_str());
    return 2;
}

// Fills options and returns 0, or returns the usage status after printing the problem. Options and
// the folder may come in any order, and a repeated option overwrites the earlier value.
int Parse(const std::vector<std::string>& arguments, NewOptions& options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--music" || argument == "--bpm" || argument == "--length") {
            if (i + 1 >= arguments.size()) return UsageError(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--music") {
                options.music = value;
            } else if (argument == "--bpm") {
                char* end = nullptr;
                options.bpm = std::strtod(value.c_str(), &end);
                // The end pointer catches trailing text such as "120x". The range is written as a
                // negated "inside" test because strtod accepts "nan", which fails both comparisons
                // and is thus refused; a plain "below 1 or above 1000" would let it through.
                if (value.empty() || *end != '\0' || !(options.bpm >= 1 && options.bpm <= 1000))
                    return UsageError("--bpm takes a tempo from 1 to 1000, not " + value);
            } else {
                if (!ParseWholeArgument(value, 1, MaxLengthBeats, options.lengthBeats))
                    return UsageError("--length takes a whole number of beats from 1 to " +
                                      std::to_string(MaxLengthBeats) + ", not " + value);
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is not taken for an option and falls through to become the folder name.
            return UsageError("unknown option " + argument);
        } else if (options.folder.empty()) {
            options.folder = argument;
        } else {
            return UsageError("one FOLDER only, not also " + argument);
        }
    }
    if (options.folder.empty()) return UsageError("no FOLDER to create");
    return 0;
}

// Judges by the first three bytes, not by the file's extension. A file that cannot be opened or is
// shorter than three bytes is not an MP3 here, so the caller will turn to ffmpeg for it.
bool LooksLikeMp3(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    unsigned char head[3] = {0, 0, 0};
    const size_t read = std::fread(head, 1, 3, file);
    std::fclose(file);
    if (read < 3) return false;
    const bool id3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
    // A bare frame starts with eleven set sync bits, then has the layer bits 01 for Layer III. For
    // the bytes FF FB, FB & E0 is E0 and FB & 06 is 02, so they match.
    const bool frame = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) == 0x02;
    return id3 || frame;
}

// ffmpeg's exit status for encoding source to an MP3 at target; -1 when it
// could not be started.
int EncodeMp3(const std::string& source, const std::string& target) {
    // These go to ffmpeg as separate arguments without a shell, so spaces in a path need no
    // quoting. -nostdin keeps ffmpeg off the terminal's input, and -vn drops cover art, which
    // ffmpeg treats as a video stream.
    std::vector<std::string> arguments = {FfmpegPipe::Program,
                                          "-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-nostdin",
                                          "-y",
                                          "-i",
                                          source,
                                          "-vn",
                                          "-codec:a",
                                          "libmp3lame",
                                          "-b:a",
                                          "192k",
                                          target};
    // The pointers lead into the strings of arguments, which must stay unchanged until the spawn
    // has returned. The closing null is how the called program finds the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, FfmpegPipe::Program, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The music's length in seconds, from its decoded samples.
bool MusicSeconds(const std::string& path, double& seconds, std::string& error) {
    double frames = 0;
    int rate = 0;
    const bool decoded = Mp3Decoder::Decode(
        path,
        [&](const int16_t*, size_t count, int, int sampleRateHz) {
            frames += double(count);
            rate = sampleRateHz;
            return true;
        },
        error);
    // Without any decoded block the rate stays 0, and the length is then 0 rather than a division
    // by zero. 1440000 frames at 48000 Hz give 30 seconds.
    seconds = rate > 0 ? frames / rate : 0;
    return decoded;
}

// Loads text as the player would and saves it canonically at path.
bool SaveStarter(const std::string& text, const std::string& path, const char* name) {
    std::vector<DocumentNode> nodes;
    LogTally tally(true);
    Document* document = LoadDocumentNodes(text.c_str(), nodes, name);
    std::string error;
    // A document that loaded but logged an error is not saved. The result is settled before the
    // nodes are freed, since saving reads them. When loading was the trouble, error stays empty
    // and the tally's lines give the reason.
    const bool saved = document && tally.errors == 0 && SaveDocumentFile(path, nodes, error);
    FreeDocumentNodes(nodes);
    if (!saved)
        std::fprintf(stderr, "cadence new: cannot write %s %s\n", path.c_str(), error.c_str());
    return saved;
}

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Everything after the checks; false after saying why.
bool Make(const NewOptions& options, const std::string& stubSource, bool encode) {
    // The music path is the one inside the new folder: later steps measure and analyse this copy,
    // not the file the user named.
    const fs::path folder(options.folder);
    const std::string music = (folder / ProductionFiles::Music).string();
    std::error_code error;
    fs::create_directories(folder / ProductionFiles::ShaderFolder, error);
    if (!error)
        fs::copy(stubSource, folder / ProductionFiles::ShaderFolder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cadence new: cannot copy the stub library into %s: %s\n",
                     options.folder.c_str(), error.message().c_str());
        return false;
    }

    // With no --bpm this is provisional: it holds for silence and for music in which no tempo is
    // found.
    double bpm = options.bpm > 0 ? options.bpm : DefaultBpm;
    double lengthBeats = options.lengthBeats;
    std::string tempoLine = "Tempo: " + OneDecimal(bpm) + " BPM";
    std::string problem;
    if (options.music.empty()) {
        // Silence is made to fit the beats: 64 beats at 120 BPM need 64 * 60 / 120 = 32 seconds.
        if (!SilentMp3::Write(music, lengthBeats * 60.0 / bpm, problem)) {
            std::fprintf(stderr, "cadence new: %s\n", problem.c_str());
            return false;
        }
        if (options.bpm <= 0) tempoLine += " (--bpm sets it)";
    } else {
        if (encode) {
            const int status = EncodeMp3(options.music, music);
            if (status != 0) {
                std::fprintf(stderr, "cadence new: ffmpeg could not encode %s to MP3%s\n",
                             options.music.c_str(), status < 0 ? " (it did not start)" : "");
                return false;
            }
        } else {
            fs::copy_file(options.music, music, error);
            if (error) {
                std::fprintf(stderr, "cadence new: cannot copy %s: %s\n", options.music.c_str(),
                             error.message().c_str());
                return false;
            }
        }
        double seconds = 0;
        if (!MusicSeconds(music, seconds, problem)) {
            std::fprintf(stderr, "cadence new: %s: %s\n", options.music.c_str(), problem.c_str());
            return false;
        }
        if (options.bpm <= 0) {
            double found = 0;
            // Finding no tempo is not a failure. Only found is looked at, and while it is 0 the
            // default tempo stands.
            TempoDetector::DetectFile(music, found, problem);
            if (found > 0) {
                bpm = found;
                tempoLine =
                    "Tempo: " + OneDecimal(bpm) + " BPM (found in the music; --bpm sets it)";
            } else {
                tempoLine += " (none found in the music; --bpm sets it)";
            }
        }
        // Replaces the default length with what the music holds: 30 seconds at 128 BPM are 64
        // beats.
        lengthBeats = seconds * bpm / 60.0;
    }
    // The movie ends on the last whole bar the music reaches.
    const double bars = std::floor(lengthBeats / BeatsPerBar + 1e-6);
    // 66.5 beats reach 16 whole bars, so the movie gets 64 beats; music of 3 beats reaches none
    // and keeps its 3. The small addition above saves a bar that rounding left just short:
    // 63.9999999 beats still count as 16 bars.
    const float movieBeats = bars >= 1 ? float(bars * BeatsPerBar) : float(lengthBeats);

    // SaveStarter loads the documents through the real loader, which needs the engine's services,
    // so the engine must start first and live until both are saved.
    OffscreenEngine engine;
    {
        // This tally ends with the block because SaveStarter makes its own; two listening at once
        // would print each problem twice.
        LogTally tally(true);
        if (!engine.Start((folder / ProductionFiles::ShaderFolder).string())) return false;
    }
    const StarterDocuments::DemoDocument demo = StarterDocuments::Demo(movieBeats, float(bpm));
    if (!SaveStarter(demo.text, (folder / ProductionFiles::Document).string(),
                     ProductionFiles::Document) ||
        !SaveStarter(StarterDocuments::Loading(float(bpm)),
                     (folder / ProductionFiles::LoadingDocument).string(),
                     ProductionFiles::LoadingDocument))
        return false;

    const std::string& name = options.folder;
    std::printf("Made %s/: demo.vtr, loading.vtr, demo.mp3 and the stub library engine/main/\n",
                name.c_str());
    std::printf("%s\n", tempoLine.c_str());
    std::printf(
        "Movie: %g beats (%g bars), one clip on track 0 over all of it, an empty one on "
        "track 1\n",
        double(movieBeats), double(movieBeats) / BeatsPerBar);
    // The scene's id is printed because the import command needs it for --scene, and the user has
    // no other way to know it from this output.
    std::printf(
        "Next:\n  cadence preview %s\n  cadence import MODEL.glb --document %s/demo.vtr --scene "
        "%d\n  cadence export %s out.mp4\n",
        name.c_str(), name.c_str(), int(demo.sceneId), name.c_str());
    return true;
}

}  // namespace

std::string NewUsage() {
    return "Usage: cadence new FOLDER [--music FILE] [--bpm N] [--length BEATS]\n"
           "Creates a production in FOLDER (new or empty) that plays at once: demo.vtr with\n"
           "a starter scene, loading.vtr, demo.mp3 and the engine's stub library.\n"
           "  --music FILE    the music: an MP3 is copied, another format (WAV, FLAC, Ogg)\n"
           "                  is encoded to MP3 with ffmpeg\n"
           "  --bpm N         the tempo (default: found in the music, else 120)\n"
           "  --length BEATS  without --music, the length of the silent music (default 64)\n"
           "Example:\n"
           "  cadence new mydemo --music song.mp3\n";
}

// Each refusal up to the call of Make leaves the disk untouched, which is what the messages
// promise. A new check that can refuse the job belongs before that call.
int RunNewCommand(const std::vector<std::string>& arguments) {
    NewOptions options;
    if (int status = Parse(arguments, options)) return status;

    std::error_code error;
    const fs::path folder(options.folder);
    // A path that does not exist is fine, as is an empty folder. An existing file, or a folder
    // with anything in it, is refused.
    if (fs::exists(folder, error) &&
        (!fs::is_directory(folder, error) || !fs::is_empty(folder, error))) {
        std::fprintf(stderr, "cadence new: %s is not an empty folder; nothing was written\n",
                     options.folder.c_str());
        return 1;
    }
    bool encode = false;
    if (!options.music.empty()) {
        if (!fs::is_regular_file(options.music, error)) {
            std::fprintf(stderr, "cadence new: %s is not a file; nothing was written\n",
                         options.music.c_str());
            return 1;
        }
        encode = !LooksLikeMp3(options.music);
        if (encode && !FfmpegPipe::IsInstalled()) {
            std::fprintf(stderr,
                         "cadence new: %s is not an MP3, and ffmpeg, which would encode it, is "
                         "not installed; nothing was written\n",
                         options.music.c_str());
            return 1;
        }
    }
    const std::string stubSource = EngineStubSource::Find();
    if (stubSource.empty()) {
        std::fprintf(stderr,
                     "cadence new: the engine's stub library is not installed "
                     "(share/cadence/production/engine/main); nothing was written\n");
        return 1;
    }
    // Must be asked before Make, which creates the folder; the clean-up below depends on the
    // answer.
    const bool existed = fs::exists(folder, error);
    if (!Make(options, stubSource, encode)) {
        // Leave no half-made production behind.
        if (existed) {
            // The folder was empty when checked above, so what it holds now comes from this run.
            // The contents go, but the user's own folder stays.
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
                fs::remove_all(entry.path(), error);
        } else {
            fs::remove_all(folder, error);
        }
        return 1;
    }
    return 0;
}
