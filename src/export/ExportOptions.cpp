/*
 * Turns the words of the export command line into one ExportOptions, or into a sentence saying why
 * they are refused. A single pass fills the fields and sets aside the words that are not options.
 * Checks that concern two options together wait until that pass is over, because options may come
 * in any order. The output kind is settled near the end, since the rule that a video needs even
 * sides depends on it.
 */
#include "export/ExportOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/NumberArguments.h"
#include "export/VideoContainer.h"

namespace {

ParseResult Fail(const std::string& error) { return ParseResult{false, error}; }

// %g drops trailing zeros, so an error shows 16.5 or 36 as the user would type it, where
// std::to_string would give 16.500000.
std::string BeatText(float beat) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", beat);
    return text;
}

}  // namespace

OutputKind OutputKindOf(const std::string& output) {
    return VideoContainerOf(output) >= 0 ? OutputKind::Video : OutputKind::FrameFolder;
}

// Containers count from 0, so the test is >= 0: only a negative number means that --container was
// not given.
int VideoContainerFor(const ExportOptions& options) {
    return options.container >= 0 ? options.container : VideoContainerOf(options.output);
}

// After a failure, options still holds whatever was read before the bad word, so callers must look
// at ok before using it. An option given twice keeps its last value: --fps 30 --fps 60 gives 60.
ParseResult ParseExportOptions(const std::vector<std::string>& arguments, ExportOptions& options) {
    options = ExportOptions();
    std::vector<std::string> positionals;  // [FOLDER] OUTPUT
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help ends the parse at once, so it needs no OUTPUT and later words go unread. An error
        // in an earlier word still comes first: --fps 0 --help reports the frame rate.
        if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
            return ParseResult{true, ""};
        }
        if (argument == "--keep-going") {
            options.keepGoing = true;
            continue;
        }
        std::string qualityError;
        // Invalid ends the parse and Parsed moves on to the next word. Any other result means this
        // is not a quality option, and the tests below get their turn.
        QualityParse quality = ParseQualityOption(arguments, i, options.quality, qualityError);
        if (quality == QualityParse::Invalid) return Fail(qualityError);
        if (quality == QualityParse::Parsed) continue;
        bool takesValue = argument == "--size" || argument == "--fps" || argument == "--beat" ||
                          argument == "--from" || argument == "--to" || argument == "--container";
        if (takesValue) {
            if (i + 1 >= arguments.size()) return Fail(argument + " needs a value");
            // The value is consumed whatever it looks like, so --from -4 reads -4 as a beat and
            // not as an unknown option.
            const std::string& value = arguments[++i];
            if (argument == "--size" &&
                !ParseSizeArgument(value, MaxSidePx, options.widthPx, options.heightPx))
                return Fail("Invalid size \"" + value + "\": expected WxH, each from 1 to " +
                            std::to_string(MaxSidePx) + " pixels, e.g. 1280x720");
            if (argument == "--fps" &&
                !ParseWholeArgument(value, 1, ExportOptions::MaxFramesPerSecond,
                                    options.framesPerSecond))
                return Fail("Invalid frame rate \"" + value +
                            "\": expected a whole number from 1 to " +
                            std::to_string(ExportOptions::MaxFramesPerSecond));
            if (argument == "--beat" && !ParseBeatArgument(value, options.beat))
                return Fail("Invalid beat \"" + value + "\": expected a finite number, e.g. 16.5");
            if (argument == "--container") {
                options.container = VideoContainerNamed(value);
                // A negative number also stands for "no --container", so an unknown name has to
                // fail here or it would pass as if the option were absent.
                if (options.container < 0)
                    return Fail("Invalid container \"" + value + "\": expected mp4, mkv or webm");
            }
            if ((argument == "--from" || argument == "--to") &&
                !ParseBeatArgument(value, argument == "--from" ? options.fromBeat : options.toBeat))
                return Fail("Invalid beat \"" + value + "\" for " + argument +
                            ": expected a finite number, e.g. 16.5");
            continue;
        }
        // A lone "-" is let through as a positional, because it names standard output.
        if (argument.size() > 1 && argument[0] == '-')
            return Fail("Unknown option \"" + argument + "\"");
        if (positionals.size() == 2)
            return Fail("More than FOLDER and OUTPUT: \"" + positionals[0] + "\", \"" +
                        positionals[1] + "\" and \"" + argument + "\"");
        positionals.push_back(argument);
    }
    if (positionals.empty()) return Fail("No OUTPUT given");
    // One word is the output; two are the production's folder, then the output.
    if (positionals.size() == 2) {
        // An empty productionFolder means the working folder, so an empty FOLDER would otherwise
        // be taken silently as that.
        if (positionals[0].empty()) return Fail("FOLDER is empty");
        options.productionFolder = positionals[0];
    }
    options.output = positionals.back();
    if (options.output.empty()) return Fail("OUTPUT is empty");
    // These tests ask whether an option was given, not whether it is nonzero: --beat 0 counts as
    // given.
    if (options.beat && (options.fromBeat || options.toBeat))
        return Fail("--from and --to choose frames of a sequence; --beat exports one frame");
    // The range excludes its end, so equal beats are refused too: --from 8 --to 8 could hold no
    // frame.
    if (options.fromBeat && options.toBeat && !(*options.fromBeat < *options.toBeat))
        return Fail("Invalid range: --from " + BeatText(*options.fromBeat) +
                    " is not before --to " + BeatText(*options.toBeat));
    // Without this check --beat would win in the choice below and the container would be ignored
    // without a word.
    if (options.beat && options.container >= 0)
        return Fail("--container chooses a video's container; --beat exports one frame");
    // An explicit option outranks the ending: "--container mkv -" is a video although "-" has no
    // ending to go by.
    options.kind = options.beat             ? OutputKind::SinglePng
                   : options.container >= 0 ? OutputKind::Video
                                            : OutputKindOf(options.output);
    // Video encoders subsample colour in 2 x 2 blocks.
    if (options.kind == OutputKind::Video && (options.widthPx % 2 || options.heightPx % 2))
        return Fail("Invalid size " + std::to_string(options.widthPx) + "x" +
                    std::to_string(options.heightPx) +
                    " for a video: width and height must be even");
    return ParseResult{true, ""};
}

// The text is built on the first call and kept in a static string, so the returned pointer stays
// valid after the function returns.
const char* ExportUsage() {
    static const std::string usage =
        std::string(
            "Usage: cadence export [FOLDER] [--size WxH] [--fps N] [--beat B] [--from B] [--to B]\n"
            "                      [--keep-going] [--container mp4|mkv|webm]\n"
            "                      [quality options] OUTPUT\n"
            "       cadence-export [options] OUTPUT\n"
            "Renders the production in FOLDER (default: the working folder) frame by frame.\n"
            "  --size WxH  render size in pixels (default 1280x720)\n"
            "  --fps N     frames per second (default 60)\n"
            "  --beat B    render only the frame at beat B into the PNG file OUTPUT\n"
            "  --from B    only frames at beat B or later (frames keep their numbers)\n"
            "  --to B      only frames before beat B\n"
            "  --keep-going  export even when some render passes have no program\n"
            "  --container mp4|mkv|webm  a video of that kind, whatever OUTPUT's name\n"
            "OUTPUT ending in .mp4, .mkv or .webm: a video with the music (needs ffmpeg);\n"
            "any other OUTPUT: a folder of frame_000000.png, frame_000001.png, ...\n"
            "OUTPUT is relative to the working folder, not to FOLDER.\n"
            "OUTPUT - is standard output (one frame with --beat, or an mkv or webm video);\n"
            "a named pipe or a device is written straight, a link is followed.\n"
            "Quality options (any of them, before or after OUTPUT):\n") +
        QualityUsage() +
        "Examples:\n"
        "  cadence export production --size 1920x1080 --fps 60 demo.mp4\n"
        "  cadence export production --size 640x360 --beat 36 beat36.png\n";
    return usage.c_str();
}
