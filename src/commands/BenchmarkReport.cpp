/*
 * Turns the spans and frame timings given to the constructor into text. Table takes its row order
 * from TableOrder, which ranks spans by the totals SpanTotal adds up, then walks the frames again
 * for each row; Csv goes through the frames once and fills one column per span. Both take a
 * sample's cost from CostMs, so GPU or CPU time is chosen frame by frame. Span ids are indices
 * into spans, so parents, samples and columns all depend on that vector's order.
 */
#include "commands/BenchmarkReport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>

namespace {

// The GPU's time when the frame has it, else the CPU's.
double CostMs(const FrameTimes& times, const SpanSample& sample) {
    return times.hasGpu ? sample.gpuMs : sample.cpuMs;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Text past 511 characters is cut off, so parts of open length are kept short or stay out:
    // Table cuts names to 58 characters first, and Csv appends span paths directly.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

}  // namespace

double BenchmarkReport::Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // For ten values, 0.5 gives rank 5 and so index 4, and 0.95 gives ceil(9.5) = 10 and so index
    // 9, the largest. A fraction of 1.0 picks the worst value; a rank below 1 becomes index 0.
    double rank = std::ceil(fraction * static_cast<double>(values.size()));
    size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

double BenchmarkReport::SpanTotal(int span) const {
    double total = 0.0;
    for (const BenchmarkFrame& frame : frames)
        for (const SpanSample& sample : frame.times.spans)
            if (sample.span == span) total += CostMs(frame.times, sample);
    return total;
}

std::vector<int> BenchmarkReport::TableOrder() const {
    std::vector<double> totals(spans.size());
    for (size_t id = 0; id < spans.size(); ++id) totals[id] = SpanTotal(static_cast<int>(id));
    std::vector<int> order;
    std::function<void(int)> addChildren = [&](int parent) {
        std::vector<int> children;
        for (size_t id = 0; id < spans.size(); ++id)
            if (spans[id].parent == parent) children.push_back(static_cast<int>(id));
        // Costliest first, an inclusive cost: a clip weighs what its spans weigh.
        std::vector<double> weight(children.size());
        // Adds the time of everything below a span to its own. If A takes 1 ms and its child B 5
        // ms, while C takes 4 ms, A weighs 6 and the order is A, B, C. The recursion ends only if
        // the parent links form no cycle.
        std::function<double(int)> inclusive = [&](int id) {
            double sum = totals[static_cast<size_t>(id)];
            for (size_t other = 0; other < spans.size(); ++other)
                if (spans[other].parent == id) sum += inclusive(static_cast<int>(other));
            return sum;
        };
        for (size_t i = 0; i < children.size(); ++i) weight[i] = inclusive(children[i]);
        // Positions are sorted, not ids, so that weight[i] still belongs to children[i]; the
        // stable sort leaves spans of equal weight in id order.
        std::vector<size_t> byWeight(children.size());
        for (size_t i = 0; i < byWeight.size(); ++i) byWeight[i] = i;
        std::stable_sort(byWeight.begin(), byWeight.end(),
                         [&](size_t a, size_t b) { return weight[a] > weight[b]; });
        for (size_t i : byWeight) {
            order.push_back(children[i]);
            addChildren(children[i]);
        }
    };
    addChildren(-1);
    return order;
}

std::string BenchmarkReport::Table() const {
    double allFramesMs = 0.0;
    std::vector<double> frameMs;
    for (const BenchmarkFrame& frame : frames) {
        allFramesMs += frame.frameMs;
        frameMs.push_back(frame.frameMs);
    }
    const bool gpu = std::any_of(frames.begin(), frames.end(),
                                 [](const BenchmarkFrame& frame) { return frame.times.hasGpu; });
    std::string table = Format("%-58s %6s %25s %25s %6s\n", "span (own time, ms)", "frames",
                               gpu ? "GPU median / p95 / worst" : "GPU (no timer queries)",
                               "CPU median / p95 / worst", "share");
    for (int id : TableOrder()) {
        const SpanInfo& span = spans[static_cast<size_t>(id)];
        std::vector<double> gpuMs, cpuMs;
        double total = 0.0;
        for (const BenchmarkFrame& frame : frames)
            for (const SpanSample& sample : frame.times.spans)
                if (sample.span == id) {
                    // A frame without the span adds no value, so the percentiles cover just the
                    // samples there are, while Csv writes 0 for such a frame.
                    gpuMs.push_back(sample.gpuMs);
                    cpuMs.push_back(sample.cpuMs);
                    total += CostMs(frame.times, sample);
                }
        std::string name = std::string(static_cast<size_t>(span.depth) * 2, ' ') + span.name;
        if (name.size() > 58) name = name.substr(0, 55) + "...";
        table +=
            Format("%-58s %6zu %7.2f / %7.2f / %7.2f %7.2f / %7.2f / %7.2f %5.1f%%\n", name.c_str(),
                   gpuMs.size(), Percentile(gpuMs, 0.5), Percentile(gpuMs, 0.95),
                   Percentile(gpuMs, 1.0), Percentile(cpuMs, 0.5), Percentile(cpuMs, 0.95),
                   Percentile(cpuMs, 1.0), allFramesMs > 0.0 ? 100.0 * total / allFramesMs : 0.0);
    }
    const double fps =
        elapsedMs > 0.0 ? 1000.0 * static_cast<double>(frames.size()) / elapsedMs : 0.0;
    table += Format(
        "%zu frames, %.2f frames per second; frame time median %.2f ms, "
        "95th percentile %.2f ms, worst %.2f ms\n",
        frames.size(), fps, Percentile(frameMs, 0.5), Percentile(frameMs, 0.95),
        Percentile(frameMs, 1.0));
    return table;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string BenchmarkReport::Csv() const {
    std::string csv = "beat,frame ms";
    for (const SpanInfo& span : spans) csv += "," + CsvField(span.path);
    csv += "\n";
    std::vector<double> row(spans.size());
    for (const BenchmarkFrame& frame : frames) {
        // The row is reused, so without clearing it a span that did not run would keep the
        // previous frame's time. Samples of the same span add up: 1.5 ms and 0.5 ms give 2.0.
        std::fill(row.begin(), row.end(), 0.0);
        for (const SpanSample& sample : frame.times.spans)
            row[static_cast<size_t>(sample.span)] += CostMs(frame.times, sample);
        csv += Format("%.6g,%.4f", frame.beat, frame.frameMs);
        for (double value : row) csv += Format(",%.4f", value);
        csv += "\n";
    }
    return csv;
}
