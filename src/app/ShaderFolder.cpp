/*
 * Walks a folder tree recursively and passes the text of each readable shader file to a visitor,
 * under a key cut from its path. LoadShaderFolder supplies the visitor that fills the engine's
 * stub library, so EngineServices::stubLibrary must be set before it is called.
 */
#include "app/ShaderFolder.h"

#include <filesystem>
#include <vector>

#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"
#include "system/System.h"

static const std::wstring ShaderExtension = L".shader";

static bool EndsWith(const std::wstring& text, const std::wstring& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Uses the overload that reports through an error code instead of throwing; a path that cannot be
// examined counts as no link.
static bool IsSymbolicLink(const std::wstring& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::path(System::ToNarrow(path)), error);
}

static void WalkFolder(const std::wstring& folder, size_t rootLength, int depth,
                       const ShaderFileVisitor& visit) {
    std::vector<std::wstring> entries;
    System::ReadFilesInFolder(folder, L"*", entries);
    for (const std::wstring& entry : entries) {
        if (entry.empty() || entry.back() == L'.') continue;  // ".", ".." and "name."
        // Tested before the folder checks, so an entry with this extension is read as a file and
        // never walked.
        if (EndsWith(entry, ShaderExtension)) {
            // rootLength stays that of the top folder at every depth. With the root "stubs/" (6
            // characters), "stubs/a/b.shader" loses those 6 and the 7 of the extension, which
            // leaves "a/b".
            std::wstring key =
                entry.substr(rootLength, entry.size() - rootLength - ShaderExtension.size());
            size_t length = 0;
            std::unique_ptr<char[]> text = System::ReadFile(entry, &length);
            if (text) visit(System::ToNarrow(key), std::string(text.get(), length));
            continue;
        }
        // A link back up the tree would otherwise make the walk endless.
        if (IsSymbolicLink(entry)) {
            LOG_WIDE(Warning, L"Not following symbolic link: %ls", entry.c_str());
            continue;
        }
        // The root is depth 0, so files 32 levels below it are still read and a folder found there
        // is skipped.
        if (depth >= MaxShaderFolderDepth) {
            LOG_WIDE(Warning, L"Shader folder nested too deep, skipped: %ls", entry.c_str());
            continue;
        }
        WalkFolder(entry + L"/", rootLength, depth + 1, visit);
    }
}

void WalkShaderFolder(const std::wstring& folder, const ShaderFileVisitor& visit) {
    WalkFolder(folder, folder.size(), 0, visit);
}

void LoadShaderFolder(const std::wstring& folder) {
    StubLibrary* library = EngineServices::stubLibrary;
    WalkShaderFolder(folder, [library](const std::string& key, const std::string& text) {
        library->SetSource(key, text);
    });
}
