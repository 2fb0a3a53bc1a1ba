/*
 * Turns the words after the subcommand into a PreviewOptions in one pass from left to right. Each
 * word is offered to the shared quality parser first, then looked up in the Options table, and
 * otherwise taken as the folder or refused. A row's parser writes its field only once the value
 * has passed, so a refused value leaves that field as it was. The first error ends the pass.
 */
#include "preview/PreviewOptions.h"

#include <cmath>
#include <cstdlib>

#include "app/NumberArguments.h"

namespace {

bool ParseSize(const std::string& value, PreviewOptions& options) {
    int width = 0, height = 0;
    if (!ParseSizeArgument(value, MaxSidePx, width, height)) return false;
    options.widthPx = width;
    options.heightPx = height;
    return true;
}

bool ParseBeat(const std::string& value, PreviewOptions& options) {
    char* end = nullptr;
    float beat = std::strtof(value.c_str(), &end);
    // The end pointer must reach the terminator, so "12x" is refused at the x. An empty value
    // needs its own test, since strtof would return 0 with the end already there, and "inf" or
    // "nan" parse as numbers and fall to isfinite.
    if (value.empty() || *end != '\0' || !std::isfinite(beat) || beat < 0.0f) return false;
    options.startInBeats = beat;
    return true;
}

// Checked when the port opens, where the reason can be told.
bool ParseControl(const std::string& value, PreviewOptions& options) {
    if (value.empty()) return false;
    options.controlAddress = value;
    return true;
}

struct OptionRow {
    const char* name;
    const char* valueHint;  // for the error message
    bool (*parse)(const std::string& value, PreviewOptions& options);
};

const OptionRow Options[] = {
    {"--size", "WxH, e.g. 1280x720", ParseSize},
    {"--beat", "a beat number, 0 or more", ParseBeat},
    {"--control", "a port number or a socket path containing \"/\"", ParseControl},
};

}  // namespace

bool ParsePreviewOptions(const std::vector<std::string>& arguments, PreviewOptions& options,
                         std::string& error) {
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& name = arguments[index];
        QualityParse quality = ParseQualityOption(arguments, index, options.quality, error);
        if (quality == QualityParse::Invalid) return false;
        if (quality == QualityParse::Parsed) continue;
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : Options)
            if (name == candidate.name) row = &candidate;
        // A lone "-" is too short to be an option and counts as a folder name.
        bool isOption = name.size() > 1 && name[0] == '-';
        if (!row && !isOption) {
            // An empty folder field also means that none was given yet, so an empty word must be
            // refused rather than stored.
            if (!options.folder.empty()) {
                error = "More than one FOLDER: " + options.folder + " and " + name;
                return false;
            }
            if (name.empty()) {
                error = "FOLDER is empty";
                return false;
            }
            options.folder = name;
            continue;
        }
        if (!row) {
            error = "Unknown option " + name;
            return false;
        }
        if (index + 1 >= arguments.size()) {
            error = name + " needs a value: " + row->valueHint;
            return false;
        }
        // The next word is the value whatever it looks like: "--beat --size" hands "--size" to
        // ParseBeat, which refuses it. Advancing index keeps the loop from reading the value as a
        // name. A repeated option overwrites the earlier value.
        const std::string& value = arguments[++index];
        if (!row->parse(value, options)) {
            error = "Bad value for " + name + ": " + value + " (expected " + row->valueHint + ")";
            return false;
        }
    }
    return true;
}

const char* PreviewUsage() {
    // Static, so the returned pointer stays valid after the call.
    static const std::string usage =
        std::string(
            "Usage: cadence preview [FOLDER] [--size WxH] [--beat B] [--control ADDRESS]\n"
            "                       [quality options]\n"
            "       cadence --preview [FOLDER] [options]\n"
            "Opens the production in FOLDER (default: the working folder) in a resizable\n"
            "window, with keys to pause, seek and loop, and reloads what is saved there.\n"
            "  --size WxH  the window's first size (default 1280x720)\n"
            "  --beat B    start playing at beat B (default 0)\n"
            "  --control ADDRESS  answer control requests on a TCP port of 127.0.0.1, or on\n"
            "              a Unix socket when ADDRESS contains \"/\"\n"
            "Quality options:\n") +
        QualityUsage() +
        "Example:\n"
        "  cadence preview production --size 960x540 --beat 32\n";
    return usage.c_str();
}
