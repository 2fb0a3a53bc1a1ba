#pragma once
// What "cadence benchmark" makes of the frames it timed: a table on standard
// output (each span's median, 95th percentile and worst GPU and CPU time and
// its share of all frames' time, then frames per second and the frame time's
// median, 95th percentile and worst) and a CSV text with one row per frame.
// It measures nothing itself and writes no file.
#include <string>
#include <vector>

#include "render/FrameProfiler.h"

// One frame as the benchmark saw it: its beat, its time (the wall time from
// its start to the next frame's, or the GPU's time over it when that is
// longer) and its spans.
struct BenchmarkFrame {
    double beat = 0.0;
    double frameMs = 0.0;
    FrameTimes times;
};

class BenchmarkReport {
public:
    // elapsedMs: the wall time of all the frames together, for frames per second.
    BenchmarkReport(std::vector<SpanInfo> spans, std::vector<BenchmarkFrame> frames,
                    double elapsedMs)
        : spans(std::move(spans)), frames(std::move(frames)), elapsedMs(elapsedMs) {}

    // The table, several lines ending in a newline.
    std::string Table() const;
    // "beat,frame ms," then one column per span (its path) holding the span's
    // GPU milliseconds in the frame (the CPU's without timer queries), 0 where it
    // did not run; one row per frame.
    std::string Csv() const;

    // The value at fraction (0 to 1) of the sorted values, nearest rank; 0 for none.
    static double Percentile(std::vector<double> values, double fraction);

private:
    // Span ids in the order the table lists them: below each parent, costliest first.
    std::vector<int> TableOrder() const;
    double SpanTotal(int span) const;  // GPU (or CPU) milliseconds over every frame

    std::vector<SpanInfo> spans;
    std::vector<BenchmarkFrame> frames;
    double elapsedMs;
};

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);
