#include "system/DebugOutput.h"

#include <cstdio>
#include <string>

#include "system/System.h"

namespace DebugOutput {

void Write(const LogRecord* record) {
    std::string line = System::ToNarrow(record->text);
    line += '\n';
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

void Adapter(void* target, const LogRecord& record) {
    LogRecord copy = record;
    reinterpret_cast<void (*)(const LogRecord*)>(target)(&copy);
}

void Install() {
    Logger::Instance().AddListener(reinterpret_cast<void*>(&Write), &Adapter);
}

}  // namespace DebugOutput
