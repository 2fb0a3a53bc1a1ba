#include "preview/ProblemLog.h"

#include "document/PlaceLines.h"
#include "system/System.h"

ProblemLog::ProblemLog() { Logger::Instance().AddListener(this, &ProblemLog::Record); }

ProblemLog::~ProblemLog() { Logger::Instance().RemoveListener(this, &ProblemLog::Record); }

void ProblemLog::Record(void* target, const LogRecord& record) {
    if (record.level != Warning && record.level != Error) return;
    auto* log = static_cast<ProblemLog*>(target);
    std::string text = System::ToNarrow(record.text ? record.text : L"");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Where the fault stands is what an author looks for first.
    log->lines.push_back({record.level, PlaceLines::PlacesFirst(text)});
    if (log->lines.size() > MaxLines) log->lines.pop_front();
}

void ProblemLog::Prepend(const std::deque<ProblemLine>& earlier) {
    lines.insert(lines.begin(), earlier.begin(), earlier.end());
    while (lines.size() > MaxLines) lines.pop_front();
}
