#include "preview/ProblemLog.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "document/PlaceLines.h"
#include "system/System.h"

namespace {

// The words of the shader report that this log groups by.
const std::string NoProgram = " has no program: ";
const std::string OwnFault[] = {" shader does not compile", "its shaders do not link"};
const std::string SameFaultAs = "the same shader error as the ";
const std::string ReportedAbove = ", reported above";
// Lines that only follow from a fault reported on its own line.
const char* const Consequences[] = {"Vertex shader compilation failed.",
                                    "Fragment shader compilation failed.",
                                    "Missing shader compilation result."};
const std::string LinkLeadIn = "Can't link shader: ";
const std::string LevelWords[] = {": error: ", ": warning: "};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads digits at at; false when there is none.
bool SkipDigits(const std::string& text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > start;
}

// The text after the log's "[Class::Function():12]: ", or all of it when it has none.
std::string WithoutPrefix(const std::string& text) {
    if (text.empty() || text[0] != '[') return text;
    const size_t end = text.find("():");
    if (end == std::string::npos) return text;
    size_t at = end + 3;
    if (!SkipDigits(text, at) || text.compare(at, 3, "]: ") != 0) return text;
    return text.substr(at + 3);
}

// "N passes have no program: ...", the summary after a start-up.
bool IsPassSummary(const std::string& text) {
    size_t at = 0;
    if (!SkipDigits(text, at)) return false;
    const std::string rest = text.substr(at, text.find(':', at) - at);
    return rest == " pass has no program" || rest == " passes have no program";
}

// The place and the rest of a message's first line: before a compiler's
// ": error: " (the word dropped), or before the ": " after "file:line:column".
void SplitPlace(const std::string& firstLine, std::string& place, std::string& message) {
    for (const std::string& word : LevelWords) {
        const size_t at = firstLine.find(word);
        if (at == std::string::npos || at == 0) continue;
        place = firstLine.substr(0, at);
        message = firstLine.substr(at + word.size());
        return;
    }
    if (PlaceLines::IsPlace(firstLine)) {
        size_t at = firstLine.find(':');
        SkipDigits(firstLine, ++at);
        SkipDigits(firstLine, ++at);
        place = firstLine.substr(0, at);
        message = firstLine.substr(at + 2);
        return;
    }
    place.clear();
    message = firstLine;
}

// The file and line of "file:line" or "file:line:column"; false for other places.
bool ReadFileAndLine(const std::string& place, std::string& file, std::string& line) {
    const size_t colon = place.find(':');
    if (colon == 0 || colon == std::string::npos ||
        place.find_first_of(" \t") < colon)  // "demo.vtr: stub \"glow\" line 3"
        return false;
    size_t at = colon + 1;
    if (!SkipDigits(place, at)) return false;
    const size_t lineEnd = at;
    if (at < place.size() && (place[at] != ':' || !SkipDigits(place, ++at))) return false;
    if (at != place.size()) return false;
    file = place.substr(0, colon);
    line = place.substr(colon + 1, lineEnd - colon - 1);
    return true;
}

}  // namespace

std::string Problem::Heading() const {
    const std::string firstLine = message.substr(0, message.find('\n'));
    if (place.empty()) return firstLine;
    // The folders make the line long and say little: the file's own name is enough.
    const std::string file = place.substr(0, place.find_first_of(":, "));
    const size_t slash = file.rfind('/');
    std::string shown = slash == std::string::npos ? place : place.substr(slash + 1);
    return firstLine.empty() ? shown : shown + " " + firstLine;
}

std::string Problem::Details() const {
    const size_t end = message.find('\n');
    return end == std::string::npos ? std::string() : message.substr(end + 1);
}

std::string Problem::Counts() const {
    // A shader fault is reported again for each pass that meets it: the
    // passes are what counts there.
    if (passes > 0) return std::to_string(passes) + (passes == 1 ? " pass" : " passes");
    if (repeats > 1) return "reported " + std::to_string(repeats) + " times";
    return {};
}

std::string Problem::FileAndLine() const {
    std::string file, line;
    if (!ReadFileAndLine(place, file, line)) return {};
    return file + ":" + line;
}

ProblemLog::ProblemLog() { Logger::Instance().AddListener(this, &ProblemLog::Record); }

ProblemLog::~ProblemLog() { Logger::Instance().RemoveListener(this, &ProblemLog::Record); }

void ProblemLog::Record(void* target, const LogRecord& record) {
    auto* log = static_cast<ProblemLog*>(target);
    if (record.level != Warning && record.level != Error) {
        // Whatever comes between ends the lines of a shader report.
        log->EndReport();
        return;
    }
    log->Add(record.level, System::ToNarrow(record.text ? record.text : L""));
}

void ProblemLog::Clear() {
    entries.clear();
    report = {};
}

void ProblemLog::Prepend(const std::deque<Problem>& earlier) {
    entries.insert(entries.begin(), earlier.begin(), earlier.end());
    while (entries.size() > MaxEntries) entries.pop_front();
}

void ProblemLog::Add(int level, const std::string& logged) {
    std::string text = WithoutPrefix(logged);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Where the fault stands is what an author looks for first.
    text = PlaceLines::PlacesFirst(text);

    const size_t noProgram = text.find(NoProgram);
    if (noProgram != std::string::npos && text.find('\n') == std::string::npos) {
        const std::string pass = text.substr(0, noProgram);
        const std::string why = text.substr(noProgram + NoProgram.size());
        if (std::any_of(std::begin(OwnFault), std::end(OwnFault),
                        [&](const std::string& end) { return EndsWith(why, end); })) {
            // The lines naming the fault come next.
            EndReport();
            report = {pass, text, level, false};
            return;
        }
        if (StartsWith(why, SameFaultAs) && EndsWith(why, ReportedAbove)) {
            EndReport();
            CountPassFor(why.substr(SameFaultAs.size(),
                                    why.size() - SameFaultAs.size() - ReportedAbove.size()));
            return;
        }
    }
    if (IsPassSummary(text) || std::find(std::begin(Consequences), std::end(Consequences), text) !=
                                   std::end(Consequences)) {
        EndReport();
        return;
    }

    if (StartsWith(text, LinkLeadIn)) text.erase(0, LinkLeadIn.size());
    const size_t firstEnd = text.find('\n');
    std::string place, message;
    SplitPlace(text.substr(0, firstEnd), place, message);
    if (firstEnd != std::string::npos) message += text.substr(firstEnd);
    Problem& entry = EntryFor(level, place, message);
    if (report.pass.empty()) return;
    report.faultSeen = true;
    CountPass(entry, report.pass);
}

void ProblemLog::EndReport() {
    // A report whose driver named no line stands as its own entry.
    if (!report.pass.empty() && !report.faultSeen)
        CountPass(EntryFor(report.level, "", report.heading), report.pass);
    report = {};
}

void ProblemLog::CountPass(Problem& entry, const std::string& firstPass) {
    if (std::find(entry.firstPasses.begin(), entry.firstPasses.end(), firstPass) ==
        entry.firstPasses.end())
        entry.firstPasses.push_back(firstPass);
    ++entry.passes;
}

Problem& ProblemLog::EntryFor(int level, const std::string& place, const std::string& message) {
    for (Problem& entry : entries) {
        if (entry.level != level || entry.place != place || entry.message != message) continue;
        ++entry.repeats;
        return entry;
    }
    if (entries.size() >= MaxEntries) entries.pop_front();
    Problem entry;
    entry.level = level;
    entry.place = place;
    entry.message = message;
    entries.push_back(std::move(entry));
    return entries.back();
}

void ProblemLog::CountPassFor(const std::string& firstPass) {
    for (Problem& entry : entries) {
        if (std::find(entry.firstPasses.begin(), entry.firstPasses.end(), firstPass) !=
            entry.firstPasses.end())
            ++entry.passes;
    }
}
