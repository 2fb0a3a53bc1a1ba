#pragma once
// The overlay's problems panel, in the window's top-right corner: one entry
// per fault of the ProblemLog, in the colour of its level, its place first,
// then how many passes it leaves without a program and how often it was
// reported, and the quoted text below. An entry whose place is a line of a
// file (a library stub, the document) copies "FILE:LINE" to the clipboard
// when clicked, for an editor's "go to". It draws nothing when there are no
// problems, and it reads the log without changing it.
#include <string>

class ProblemLog;

class ProblemsPanel {
public:
    // Builds this frame's panel, between ImGui's NewFrame and Render, for a
    // display of widthPx by heightPx.
    void Build(const ProblemLog& problems, float widthPx, float heightPx);

    // What the last click copied, empty before any.
    const std::string& Copied() const { return copied; }

private:
    std::string copied;
};
