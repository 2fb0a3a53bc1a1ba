/*
 * Turns a driver's compile or link log into messages placed in stub files, and remembers which
 * shader texts failed and which passes lack a program. Report records the failure under the stage
 * texts, then sends the log through Translate, which splits it into lines, parses a location from
 * each and looks that up in the stage's line map; a line without one is searched for a declared
 * name instead. ReportAgain finds only what Report stored, so it belongs before a compile and
 * Report after a failed one. The list kept by NoteProgram and Forget is separate state, read by
 * Summary; Clear empties both.
 */
#include "shaders/ShaderErrorReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "shaders/Pass.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"

namespace ShaderErrors {

namespace {

// A driver message line split into the place it names in the generated text and the rest.
struct DriverLine {
    // Counted in the generated text; Where maps it back to a stub.
    int32_t line = 0;
    int32_t column = 0;  // 0 when the driver gives none
    std::string message;
};

// Stops after nine digits, so the value fits int32_t; a tenth digit stays unread and makes the
// caller's next Expect fail. Without a digit it sets value to 0, leaves at in place and returns
// false.
bool ReadNumber(const std::string& text, size_t& at, int32_t& value) {
    size_t start = at;
    long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 9)
        number = number * 10 + (text[at++] - '0');
    value = static_cast<int32_t>(number);
    return at > start;
}

// Moves at only on a match, so a caller can try another literal at the same place. at never passes
// the end of text, which compare would answer with an exception.
bool Expect(const std::string& text, size_t& at, const char* literal) {
    size_t length = std::char_traits<char>::length(literal);
    if (text.compare(at, length, literal) != 0) return false;
    at += length;
    return true;
}

// Mesa "0:140(40): error: ...", NVIDIA "0(140) : error C0000: ...", and the
// "ERROR: 0:140: ..." of other drivers; false for a line without a location.
bool ParseDriverLine(const std::string& text, DriverLine& out) {
    size_t at = 0;
    int32_t source = 0;
    std::string kind;
    for (const char* level : {"ERROR: ", "WARNING: "}) {
        if (Expect(text, at, level)) {
            kind = level[0] == 'E' ? "error: " : "warning: ";
            break;
        }
    }
    // The first number is the source string's index, not a line; it is read only to get past it.
    if (!ReadNumber(text, at, source)) return false;
    // The colon form may consume a character before it turns out not to fit, so the other form has
    // to restart from here.
    size_t afterSource = at;
    if (Expect(text, at, ":") && ReadNumber(text, at, out.line)) {
        if (Expect(text, at, "(")) {
            if (!ReadNumber(text, at, out.column) || !Expect(text, at, ")")) return false;
        }
        if (!Expect(text, at, ":")) return false;
    } else {
        at = afterSource;
        if (!Expect(text, at, "(") || !ReadNumber(text, at, out.line) || !Expect(text, at, ")"))
            return false;
        // The space before the colon is optional, so the result is ignored.
        Expect(text, at, " ");
        if (!Expect(text, at, ":")) return false;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    // kind is empty unless a level was cut off in front; in the other forms the level word is
    // still part of the rest.
    out.message = kind + text.substr(at);
    return true;
}

std::string Where(const ShaderLineMap& map, const char* stageName, int32_t line, int32_t column) {
    std::string generated = std::string(stageName) + " shader line " + std::to_string(line);
    if (column > 0) generated += ":" + std::to_string(column);
    const GeneratedLineOrigin* origin = map.Find(line);
    const StubPlace* stub = origin ? map.Stub(origin->stub) : nullptr;
    if (!origin) return "generated " + generated;
    switch (origin->kind) {
        case GeneratedLineKind::StubBody:
            // A body line keeps the driver's column, whereas a declaration below uses the column
            // recorded with its origin, because the driver's column counts in the generated
            // declaration.
            if (stub) return stub->Describe(origin->position.line, column);
            break;
        case GeneratedLineKind::Declaration:
            if (stub) return stub->Describe(origin->position.line, origin->position.column);
            return "generated declarations, " + generated;
        case GeneratedLineKind::FunctionHeader:
            if (stub)
                return stub->Describe(0, 0) + ", generated function header (" + generated + ")";
            break;
        case GeneratedLineKind::Main:
            if (stub)
                return "generated main, " + generated + " (the call of " + stub->Describe(0, 0) +
                       ")";
            return "generated main, " + generated;
    }
    return "generated " + generated;
}

// The cast matters: isalnum is undefined for a negative char, which a byte outside ASCII can be.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Finds word only where no identifier character touches it. For "uv" in "uv2 and uv" the hit at 0
// is refused because of the 2, and the one at 8 is accepted.
bool ContainsWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
        size_t end = at + word.size();
        bool endsWord = end >= text.size() || !IsWordCharacter(text[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The declaring stub line of a name that message mentions, searched in map.
bool FindDeclaration(const ShaderLineMap& map, const std::string& message, std::string& where) {
    // The first match in line order wins. Names under two characters are passed over, since a
    // single letter could match an ordinary word of the message, such as "a".
    for (const GeneratedLineOrigin& origin : map.Lines()) {
        const StubPlace* stub = map.Stub(origin.stub);
        if (origin.kind != GeneratedLineKind::Declaration || !stub || origin.declared.size() < 2)
            continue;
        if (!ContainsWord(message, origin.declared)) continue;
        where = stub->Describe(origin.position.line, origin.position.column);
        return true;
    }
    return false;
}

// Blank lines are dropped and trailing spaces and carriage returns cut, so the entries can't be
// used to count lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "material/solid/solidPass-vertex" for a library stub, "stub \"name\"" for another.
std::string ShortName(const StubNode* stub) {
    if (!stub) return "no stub";
    StubPlace place = ShaderLineMap::PlaceOf(stub);
    if (!place.library) return "stub \"" + place.name + "\"";
    std::string name = place.file;
    const std::string folder = StubLibrary::Folder;
    if (name.compare(0, folder.size(), folder) == 0) name.erase(0, folder.size());
    const std::string extension = ".shader";
    // The strict comparison keeps a name that consists of the extension alone from becoming empty.
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.erase(name.size() - extension.size());
    return name;
}

}  // namespace

std::vector<std::string> Translate(const std::string& driverLog, const ShaderSource& stage,
                                   const char* stageName, const ShaderSource* other) {
    std::vector<std::string> translated;
    for (const std::string& line : SplitLines(driverLog)) {
        DriverLine parsed;
        if (ParseDriverLine(line, parsed)) {
            translated.push_back(Where(stage.lineMap, stageName, parsed.line, parsed.column) +
                                 ": " + parsed.message);
            continue;
        }
        std::string where;
        // The second stage is searched only when the first has no match, so a name declared in
        // both is placed in stage.
        if (FindDeclaration(stage.lineMap, line, where) ||
            (other && FindDeclaration(other->lineMap, line, where)))
            translated.push_back(where + ": " + line);
        else translated.push_back(line);
    }
    return translated;
}

// Summary groups passes by this text, so a change here also changes which passes are counted
// together.
std::string DescribePass(const Pass& pass) {
    if (!pass.GetName().empty()) return "pass \"" + pass.GetName() + "\"";
    return "pass of " + ShortName(pass.vertexShader.Get()) + " and " +
           ShortName(pass.fragmentShader.Get());
}

}  // namespace ShaderErrors

namespace {

// The generated text with line numbers, as the translated messages count them.
std::string NumberedText(const std::string& text) {
    // Blank lines are counted too, unlike in SplitLines; otherwise the numbers would drift from
    // those in the messages.
    std::string numbered;
    int32_t line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        char number[16];
        std::snprintf(number, sizeof(number), "%4d  ", ++line);
        if (!numbered.empty()) numbered += '\n';
        numbered += number;
        numbered.append(text, start, end - start);
        start = end + 1;
    }
    return numbered;
}

}  // namespace

ShaderErrorReport& ShaderErrorReport::Instance() {
    // Never deleted, so it can still be called while other static objects are destroyed at exit.
    static ShaderErrorReport* instance = new ShaderErrorReport();
    return *instance;
}

// A stage that does not compile is known by its own text, whatever it is linked
// with; a link failure by both texts.
const ShaderErrorReport::Failure* ShaderErrorReport::FindFailure(
    const ShaderSource& vertex, const ShaderSource& fragment) const {
    // Uses find throughout, so a lookup adds no entries. The returned pointer stays valid while
    // its entry exists, which ends with Clear.
    auto vertexFailure = vertexFailures.find(vertex.text);
    if (vertexFailure != vertexFailures.end()) return &vertexFailure->second;
    auto fragmentFailure = fragmentFailures.find(fragment.text);
    if (fragmentFailure != fragmentFailures.end()) return &fragmentFailure->second;
    auto withVertex = linkFailures.find(vertex.text);
    if (withVertex == linkFailures.end()) return nullptr;
    auto linkFailure = withVertex->second.find(fragment.text);
    return linkFailure == withVertex->second.end() ? nullptr : &linkFailure->second;
}

bool ShaderErrorReport::ReportAgain(const Pass& pass, const ShaderSource& vertex,
                                    const ShaderSource& fragment) {
    const Failure* found = FindFailure(vertex, fragment);
    if (!found) return false;
    LOG_ERROR("%s has no program: the same shader error as the %s, reported above",
              ShaderErrors::DescribePass(pass).c_str(), found->firstPass.c_str());
    return true;
}

void ShaderErrorReport::Report(const Pass& pass, const ShaderSource& vertex,
                               const ShaderSource& fragment, const ShaderProgramFailure& failure) {
    std::string passName = ShaderErrors::DescribePass(pass);
    // Recorded under the failing stage's text alone, so a different pass that shares just that
    // stage is recognised as well.
    switch (failure.step) {
        case ShaderProgramFailure::VertexStage:
            vertexFailures[vertex.text] = Failure{passName};
            break;
        case ShaderProgramFailure::FragmentStage:
            fragmentFailures[fragment.text] = Failure{passName};
            break;
        default: linkFailures[vertex.text][fragment.text] = Failure{passName}; break;
    }

    bool link = failure.step == ShaderProgramFailure::Link;
    bool vertexAtFault = failure.step == ShaderProgramFailure::VertexStage;
    // For a link failure these fall to the fragment stage but go unused, as that branch names both
    // stages itself.
    const ShaderSource& stage = vertexAtFault ? vertex : fragment;
    const char* stageName = vertexAtFault ? "vertex" : "fragment";
    if (link) {
        LOG_ERROR("%s has no program: its shaders do not link", passName.c_str());
        for (const std::string& line :
             ShaderErrors::Translate(failure.driverLog, fragment, "fragment", &vertex))
            LOG_ERROR("Can't link shader: %s", line.c_str());
    } else {
        LOG_ERROR("%s has no program: its %s shader does not compile", passName.c_str(), stageName);
        for (const std::string& line : ShaderErrors::Translate(failure.driverLog, stage, stageName))
            LOG_ERROR("%s", line.c_str());
    }
    // The whole text once, for the lines the messages call generated.
    if (link || vertexAtFault)
        LOG_INFO("Generated vertex shader of the %s:\n%s", passName.c_str(),
                 NumberedText(vertex.text).c_str());
    if (link || !vertexAtFault)
        LOG_INFO("Generated fragment shader of the %s:\n%s", passName.c_str(),
                 NumberedText(fragment.text).c_str());
}

// Repeating a call with the same answer changes nothing: a pass that fails again keeps its first
// place. Each listed pass has its index in the map, and the two containers must change together.
void ShaderErrorReport::NoteProgram(const Pass& pass, bool hasProgram) {
    auto found = placeWithoutProgram.find(&pass);
    if (!hasProgram && found == placeWithoutProgram.end()) {
        // The index is taken before the push, when the size equals the new slot's position.
        placeWithoutProgram.emplace(&pass, withoutProgram.size());
        withoutProgram.push_back(&pass);
    }
    // The emplace above may have invalidated found, but it runs only without a program, and then
    // the first test returns before found is read.
    if (!hasProgram || found == placeWithoutProgram.end()) return;
    withoutProgram[found->second] = nullptr;
    placeWithoutProgram.erase(found);
    // With 10 slots, 5 remaining passes return here (10 >= 10) and 4 go on to close the holes (8 <
    // 10). When the last pass leaves, the list is emptied.
    if (placeWithoutProgram.size() * 2 >= withoutProgram.size()) return;
    // Close the holes, keeping the order: linear, and at most once per as
    // many departures as there are passes left.
    withoutProgram.erase(std::remove(withoutProgram.begin(), withoutProgram.end(), nullptr),
                         withoutProgram.end());
    // Closing the holes shifted the passes, so every stored index is written anew.
    for (size_t i = 0; i < withoutProgram.size(); ++i) placeWithoutProgram[withoutProgram[i]] = i;
}

// Uses the address only as a key. Summary reads through the listed pointers, so a pass must be
// forgotten before it is destroyed.
void ShaderErrorReport::Forget(const Pass& pass) { NoteProgram(pass, true); }

std::string ShaderErrorReport::Summary() const {
    // Counted from the map, since the vector may contain holes.
    const size_t count = placeWithoutProgram.size();
    if (count == 0) return "";
    // Passes built from the same stubs read alike: name each kind once, with its
    // count, in the order each kind first failed.
    std::vector<std::pair<std::string, int>> kinds;
    std::unordered_map<std::string, size_t> kindIndex;
    for (const Pass* pass : withoutProgram) {
        if (!pass) continue;
        std::string name = ShaderErrors::DescribePass(*pass);
        auto same = kindIndex.find(name);
        if (same != kindIndex.end()) {
            ++kinds[same->second].second;
        } else {
            // The index must be taken before kinds grows, and the name copied here before the next
            // line moves it away.
            kindIndex.emplace(name, kinds.size());
            kinds.emplace_back(std::move(name), 1);
        }
    }
    std::string summary =
        std::to_string(count) + (count == 1 ? " pass has" : " passes have") + " no program: ";
    // Two alike passes and a named one read "3 passes have no program: pass of a and b (2 passes);
    // pass "sky"".
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) summary += "; ";
        summary += kinds[i].first;
        if (kinds[i].second > 1) summary += " (" + std::to_string(kinds[i].second) + " passes)";
    }
    return summary;
}

void ShaderErrorReport::Clear() {
    vertexFailures.clear();
    fragmentFailures.clear();
    linkFailures.clear();
    // Cleared along with the map below, whose indices point into this list.
    withoutProgram.clear();
    placeWithoutProgram.clear();
}
