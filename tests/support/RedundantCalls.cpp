/*
 * Replays recorded call texts against a map from a state key to the value last set for it. Each
 * call is split into name and arguments, turned into a key that includes the bindings it depends
 * on, and compared with the stored value before replacing it. The calls must therefore be replayed
 * in recorded order, and those before countFrom still shape the state though they are not counted.
 */
#include "support/RedundantCalls.h"

#include <epoxy/gl.h>

namespace {

struct ParsedCall {
    std::string function;
    std::vector<std::string> arguments;  // as recorded, a bracketed list kept whole
};

// Splits at commas outside brackets and drops one space after each: "glUniform3fv(4, 1, [1, 2,
// 3])" gives the arguments "4", "1" and "[1, 2, 3]". The last character is taken to be the closing
// parenthesis and is left out.
ParsedCall Parse(const std::string& call) {
    ParsedCall parsed;
    size_t open = call.find('(');
    parsed.function = call.substr(0, open);
    if (open == std::string::npos) return parsed;
    std::string current;
    int depth = 0;
    for (size_t i = open + 1; i + 1 < call.size(); ++i) {
        char c = call[i];
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            parsed.arguments.push_back(current);
            current.clear();
            if (i + 1 < call.size() && call[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    // An empty list yields no arguments, but after a comma the last one counts even when empty.
    if (!current.empty() || !parsed.arguments.empty()) parsed.arguments.push_back(current);
    return parsed;
}

std::string Joined(const std::vector<std::string>& parts, size_t from) {
    std::string text;
    for (size_t i = from; i < parts.size(); ++i) text += (i > from ? "," : "") + parts[i];
    return text;
}

// Holds the state as text. After glUseProgram(3), the call glUniform1i(5, 1) is stored under
// "uniform 3 5" as "glUniform1i 1"; the function name in the value keeps an integer 1 distinct
// from a float 1.
class StateFollower {
public:
    // True when the call set a value already in effect.
    bool Redundant(const std::string& call) {
        ParsedCall parsed = Parse(call);
        const std::string& f = parsed.function;
        const std::vector<std::string>& a = parsed.arguments;
        auto arg = [&a](size_t i) { return i < a.size() ? a[i] : std::string(); };
        if (f == "glEnable" || f == "glDisable")
            return Set("enable " + arg(0), f == "glEnable" ? "1" : "0");
        if (f == "glUseProgram") return Set("program", arg(0));
        if (f == "glUniform1i" || f == "glUniform1f" || f == "glUniform2fv" ||
            f == "glUniform3fv" || f == "glUniform4fv" || f == "glUniformMatrix4fv")
            return Set("uniform " + Get("program") + " " + arg(0), f + " " + Joined(a, 1));
        // This call names its program itself. It is stored in the form glUniform1i uses, so each
        // of the two sees values set by the other.
        if (f == "glProgramUniform1i")
            return Set("uniform " + arg(0) + " " + arg(1), "glUniform1i " + arg(2));
        // Linking resets a program's uniforms, so the remembered values no longer hold. The space
        // ending the prefix keeps program 1 from also matching program 12.
        if (f == "glLinkProgram") {
            ForgetPrefix("uniform " + arg(0) + " ");
            return false;
        }
        if (f == "glActiveTexture") return Set("active texture", arg(0));
        // Each texture unit has its own binding per target, so both are part of the key.
        if (f == "glBindTexture")
            return Set("texture " + Get("active texture") + " " + arg(0), arg(1));
        if (f == "glBindFramebuffer") {
            const std::string read = std::to_string(GL_READ_FRAMEBUFFER);
            const std::string draw = std::to_string(GL_DRAW_FRAMEBUFFER);
            if (arg(0) != std::to_string(GL_FRAMEBUFFER))
                return Set("framebuffer " + arg(0), arg(1));
            // GL_FRAMEBUFFER binds the read and draw targets together, so the call is redundant
            // only when both already hold the name. With read at 0 and draw at 2, binding 0 still
            // changes draw.
            bool redundant = Known("framebuffer " + read) && Known("framebuffer " + draw) &&
                             Get("framebuffer " + read) == arg(1) &&
                             Get("framebuffer " + draw) == arg(1);
            state["framebuffer " + read] = state["framebuffer " + draw] = arg(1);
            return redundant;
        }
        if (f == "glBindBuffer") {
            // The index buffer binding belongs to the vertex array object, so binding another one
            // changes it too.
            if (arg(0) == std::to_string(GL_ELEMENT_ARRAY_BUFFER))
                return Set("vao " + Get("vao") + " index buffer", arg(1));
            return Set("buffer " + arg(0), arg(1));
        }
        if (f == "glBindVertexArray") return Set("vao", arg(0));
        if (f == "glEnableVertexAttribArray" || f == "glDisableVertexAttribArray")
            return Set("vao " + Get("vao") + " input on " + arg(0),
                       f == "glEnableVertexAttribArray" ? "1" : "0");
        // The pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so the
        // same layout from another buffer is a change.
        if (f == "glVertexAttribPointer")
            return Set("vao " + Get("vao") + " input " + arg(0),
                       Joined(a, 1) + " from " + Get("buffer " + std::to_string(GL_ARRAY_BUFFER)));
        // Draw buffers are part of the bound draw framebuffer, not global state, and are
        // remembered for each one.
        if (f == "glDrawBuffer" || f == "glDrawBuffers")
            return Set("draw buffers " + Get("framebuffer " + std::to_string(GL_DRAW_FRAMEBUFFER)),
                       Joined(a, 0));
        if (f == "glReadBuffer")
            return Set("read buffer " + Get("framebuffer " + std::to_string(GL_READ_FRAMEBUFFER)),
                       arg(0));
        if (f == "glViewport" || f == "glDepthRange" || f == "glClearColor" || f == "glBlendFunc" ||
            f == "glCullFace" || f == "glDepthMask")
            return Set(f, Joined(a, 0));
        return false;  // draws, clears, blits, creation, deletion and uploads change no setting
    }

private:
    bool Known(const std::string& key) const { return state.count(key) != 0; }
    std::string Get(const std::string& key) const {
        auto found = state.find(key);
        return found == state.end() ? "?" : found->second;
    }
    // Records value under key; true when it was in effect already.
    bool Set(const std::string& key, const std::string& value) {
        // Get gives "?" for a binding not seen yet. A key such as "uniform ? 5" could mean
        // different programs at different times, so it is neither stored nor compared.
        if (key.find('?') != std::string::npos) return false;  // depends on unknown state
        auto found = state.find(key);
        bool redundant = found != state.end() && found->second == value;
        state[key] = value;
        return redundant;
    }
    void ForgetPrefix(const std::string& prefix) {
        // The map is sorted, so keys sharing the prefix lie side by side from lower_bound on.
        for (auto it = state.lower_bound(prefix);
             it != state.end() && it->first.rfind(prefix, 0) == 0;)
            it = state.erase(it);
    }

    std::map<std::string, std::string> state;
};

}  // namespace

std::string RedundantCalls::Describe() const {
    if (byFunction.empty()) return "none";
    std::string text;
    for (const auto& entry : byFunction)
        text += (text.empty() ? "" : ", ") + entry.first + " x " + std::to_string(entry.second);
    return text;
}

RedundantCalls FindRedundantCalls(const std::vector<std::string>& calls, size_t countFrom) {
    RedundantCalls result;
    StateFollower follower;
    for (size_t i = 0; i < calls.size(); ++i) {
        // Redundant must stay first in this condition: it also records the call's effect, which
        // later calls are compared with.
        if (!follower.Redundant(calls[i]) || i < countFrom) continue;
        ++result.total;
        result.indices.push_back(i);
        ++result.byFunction[Parse(calls[i]).function];
    }
    return result;
}
