#pragma once
// Tells the author what is wrong when a pass gets no program, in the author's
// own terms: every driver message line is pointed at the stub file (or the
// document's stub) and line it is about, through the line maps the shader
// builder recorded. One report per fault: a stage text that does not compile
// (or a pair that does not link) is reported in full once per start-up, the
// generated text with it; a pass that meets the same fault again gets one
// short line and is not compiled. It also keeps the list
// of passes that have no program, for the summary after start-up. It neither
// compiles nor links anything.
#include <string>
#include <unordered_map>
#include <vector>

#include "render/ShaderProgram.h"
#include "shaders/ShaderSource.h"

class Pass;

namespace ShaderErrors {

// The driver's log of one stage (stageName "vertex" or "fragment"), one entry
// per message line with its location made the author's: "file:line:column: ...".
// A line without a location that names a declared input, output or uniform
// (as link messages do) is pointed at the stub line that declared it; other
// lines are kept as they are. other is the second stage, searched for
// declarations after stage; it may be null.
std::vector<std::string> Translate(const std::string& driverLog, const ShaderSource& stage,
                                   const char* stageName, const ShaderSource* other = nullptr);

// "pass \"name\"" for a named pass, otherwise the stubs it is built from:
// "pass of material/solid/solidPass-vertex and material/solid/solidPass-fragment".
std::string DescribePass(const Pass& pass);

}  // namespace ShaderErrors

class ShaderErrorReport {
public:
    static ShaderErrorReport& Instance();

    // True, after one short line naming the pass, when one of these texts (or
    // the pair) failed before.
    bool ReportAgain(const Pass& pass, const ShaderSource& vertex, const ShaderSource& fragment);
    // Whether one of these texts (or the pair) failed before; logs nothing.
    bool FailedBefore(const ShaderSource& vertex, const ShaderSource& fragment) const {
        return FindFailure(vertex, fragment) != nullptr;
    }
    // The first report of a failure: what failed, the translated driver messages,
    // and the generated text of the stage at fault (both, for a link failure).
    void Report(const Pass& pass, const ShaderSource& vertex, const ShaderSource& fragment,
                const ShaderProgramFailure& failure);

    // Whether pass came out of its last build with a program.
    void NoteProgram(const Pass& pass, bool hasProgram);
    // A pass that goes is no longer listed.
    void Forget(const Pass& pass);
    // "3 passes have no program: ...", empty while every built pass has one.
    std::string Summary() const;
    size_t PassesWithoutProgram() const { return placeWithoutProgram.size(); }

    // Forgets every failure and pass: the next start-up reports all again.
    void Clear();

private:
    ShaderErrorReport() = default;

    struct Failure {
        std::string firstPass;  // the pass it was reported for
    };
    using FailuresByText = std::unordered_map<std::string, Failure>;
    const Failure* FindFailure(const ShaderSource& vertex, const ShaderSource& fragment) const;
    // Looked up by the stage texts themselves, so that a pass that compiles
    // costs no copy of its texts.
    FailuresByText vertexFailures;
    FailuresByText fragmentFailures;
    std::unordered_map<std::string, FailuresByText> linkFailures;  // by vertex, then fragment

    // In the order they failed; a pass that leaves leaves a null behind, so
    // that thousands of passes come and go without shifting the list, and the
    // holes are closed once they are the majority.
    std::vector<const Pass*> withoutProgram;
    std::unordered_map<const Pass*, size_t> placeWithoutProgram;  // index in withoutProgram
};
