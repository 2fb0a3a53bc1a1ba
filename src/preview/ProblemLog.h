#pragma once
// The faults the log reported since the last successful reload, one entry per
// fault, for the preview's problems panel: a logger listener while alive. An
// entry shows the place the fault stands first (the file and line, as
// compilers write them) and the message without the log's prefix; the same
// message again counts as a repeat of its entry. A shader fault also counts
// the passes it leaves without a program: the shader report names the first
// pass with the fault and then each further pass that meets it, and the
// lines that only follow from the fault (the summary, "compilation failed")
// make no entries. What the log prints is not changed; only what is kept here.
#include <deque>
#include <string>
#include <vector>

#include "system/Logger.h"

struct Problem {
    int level = Warning;  // Warning or Error
    // Where the fault stands, as the message names it
    // ("engine/main/material/solid/solidPass-fragment.shader:39:50"); empty when none.
    std::string place;
    // The rest, without the log's prefix or an "error: " word; further lines
    // (a quote of the faulty text) follow the first.
    std::string message;
    int repeats = 1;  // times the same message was reported
    int passes = 0;   // passes without a program because of it
    // The passes its reports began with, to know the later "same shader error as the ..." lines.
    std::vector<std::string> firstPasses;

    // "solidPass-fragment.shader:39:50 syntax error, unexpected ';'": the place
    // (with the file's own name, not its folders) before the message's first line.
    std::string Heading() const;
    // The message's lines after the first; empty for a one-line message.
    std::string Details() const;
    // "6 passes" for a shader fault, else "reported 2 times" for a repeated
    // message; empty when there is nothing to count.
    std::string Counts() const;
    // "FILE:LINE" of the place, for an editor's "go to"; empty when the place
    // is not a line of a file (a stub kept in the document).
    std::string FileAndLine() const;
};

class ProblemLog {
public:
    // The oldest entries give way beyond this many.
    static constexpr size_t MaxEntries = 32;

    ProblemLog();
    ~ProblemLog();
    ProblemLog(const ProblemLog&) = delete;
    ProblemLog& operator=(const ProblemLog&) = delete;

    const std::deque<Problem>& Entries() const { return entries; }
    void Clear();
    // Puts earlier entries back before the current ones, keeping the newest MaxEntries.
    void Prepend(const std::deque<Problem>& earlier);

    // One message as the log delivers it, its prefix included.
    void Add(int level, const std::string& text);

private:
    static void Record(void* target, const LogRecord& record);
    // The entry for place and message, made when there is none yet.
    Problem& EntryFor(int level, const std::string& place, const std::string& message);
    // A further pass met the fault first reported for firstPass.
    void CountPassFor(const std::string& firstPass);
    static void CountPass(Problem& entry, const std::string& firstPass);
    void EndReport();

    // The shader report whose message lines are coming.
    struct OpenReport {
        std::string pass;     // empty while none is
        std::string heading;  // "pass ... has no program: its fragment shader does not compile"
        int level = Error;
        bool faultSeen = false;
    };

    std::deque<Problem> entries;  // oldest first
    OpenReport report;
};
