// Targets over plain text: base64 payloads and the exporter's command line.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTargets.h"
#include "document/Base64Decode.h"
#include "export/ExportOptions.h"

int FuzzBase64(const uint8_t* data, size_t size) {
    const std::string decoded =
        Base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)decoded;
    return 0;
}

// Arguments are separated by NUL bytes, as in /proc/PID/cmdline.
int FuzzExportArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    ExportOptions options;
    const ParseResult result = ParseExportOptions(arguments, options);
    if (result.ok) OutputKindOf(options.output);
    return 0;
}
