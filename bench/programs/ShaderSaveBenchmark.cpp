// What a stub save costs the frames, with programs built beside the frame loop
// (the driver's parallel shader compiles) and built the old way (each waited
// for when first drawn), side by side in one run: the bundled production plays
// at 640x360, a constant of "material/solid/solidPass-fragment" changes (a new
// value each save, so that no cache of the driver knows the programs) and the
// longest gap between frame starts around the save is set against the median
// gap. Also the cold start's time to the first frame both ways, and where the
// save frames' time goes: building programs (compile and link) or the rest,
// which on Mesa's software renderer is mostly its first draw of each new
// program. The driver's shader cache is off for the whole run.
//
// Run it in the production's folder (bench/shader-save does):
//   cadence-shader-save [--saves N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ProductionSession.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float FirstBeat = 8.0f;  // the first scene, whose floor uses the edited stub
constexpr float BeatStep = 0.05f;
constexpr int FramesBeforeSave = 8;
constexpr int FramesAfterSave = 8;
constexpr int ColdStarts = 2;  // each way, alternating; the quickest counts
const char* const EditedStub = "material/solid/solidPass-fragment";
const wchar_t* const EditedFile = L"engine/main/material/solid/solidPass-fragment.shader";
const char* const EditedConstant = "0.0008";  // the shadow bias in the bundled stub
const Vec2 Size(640.0f, 360.0f);

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void PrintProblems(void*, const LogRecord& record) {
    if (record.level >= Error) std::fprintf(stderr, "%ls\n", record.text);
}

struct SaveFigures {
    std::vector<double> ratios;        // longest gap after a save over the median gap, per save
    std::vector<double> longestMs;     // longest gap after each save
    std::vector<double> medianMs;      // median gap of each save's frames
    std::vector<double> buildMs;       // compile and link time in the frames after each save
    std::vector<double> saveFramesMs;  // the frames after each save, all together
};

// Plays on from beat, saves once with constant in place of EditedConstant and
// plays on; the gaps are between frame starts, as a viewer sees them.
void MeasureSave(ProductionSession& session, float& beat, const std::string& stubText,
                 const std::string& constant, SaveFigures& figures) {
    OpenGLAPI& gl = *EngineServices::openGL;
    std::vector<double> gaps;
    double afterSaveLongest = 0.0, afterSaveTotal = 0.0;
    Clock::time_point last = Clock::now();
    const double buildBefore = gl.Programs().BuildMilliseconds();
    for (int frame = 0; frame < FramesBeforeSave + FramesAfterSave; ++frame) {
        if (frame == FramesBeforeSave) {
            std::string edited = stubText;
            edited.replace(edited.find(EditedConstant), std::strlen(EditedConstant), constant);
            EngineServices::stubLibrary->SetSource(EditedStub, edited);
        }
        const Clock::time_point start = Clock::now();
        session.RenderFrame(beat += BeatStep);
        gl.Finish();  // as a swap would, so that a frame's work stays in its gap
        const double gap = Milliseconds(last);
        last = Clock::now();
        if (frame > 0) gaps.push_back(gap);
        if (frame >= FramesBeforeSave) {
            afterSaveLongest = std::max(afterSaveLongest, gap);
            afterSaveTotal += Milliseconds(start);
        }
    }
    const double median = Median(gaps);
    figures.ratios.push_back(afterSaveLongest / median);
    figures.longestMs.push_back(afterSaveLongest);
    figures.medianMs.push_back(median);
    figures.buildMs.push_back(gl.Programs().BuildMilliseconds() - buildBefore);
    figures.saveFramesMs.push_back(afterSaveTotal - median * FramesAfterSave);
}

// Time from the start of Open to the end of the first frame.
double ColdStart(ProductionSession& session, SdlWindow& window, bool parallel) {
    session.AllowParallelShaderCompile(parallel);
    const Clock::time_point start = Clock::now();
    if (!session.Open(Size, window)) return -1.0;
    session.RenderFrame(FirstBeat);
    EngineServices::openGL->Finish();
    const double elapsed = Milliseconds(start);
    session.Close();
    return elapsed;
}

const char* PathName(bool parallel) { return parallel ? "parallel" : "synchronous"; }

}  // namespace

int main(int argc, char** argv) {
    int saves = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--saves") == 0 && i + 1 < argc) {
            saves = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: cadence-shader-save [--saves N]\n");
            return 2;
        }
    }
    // Every program is compiled cold, the edited ones and those of the starts.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    Logger::Instance().AddListener(nullptr, PrintProblems);
    SdlWindow window;
    if (!window.Open(WindowMode::Headless)) return 1;
    static ProductionSession session;
    session.SetFreeDocumentsOnClose(true);
    session.SetKeepLastProgram(true);  // as the preview runs it

    double coldMs[2] = {1e30, 1e30};  // synchronous, parallel
    for (int run = 0; run < ColdStarts; ++run) {
        for (bool parallel : {false, true}) {
            const double elapsed = ColdStart(session, window, parallel);
            if (elapsed < 0) return 1;
            coldMs[parallel] = std::min(coldMs[parallel], elapsed);
        }
    }

    session.AllowParallelShaderCompile(true);
    if (!session.Open(Size, window)) return 1;
    size_t length = 0;
    std::unique_ptr<char[]> text = System::ReadFile(EditedFile, &length);
    const std::string stubText = text ? std::string(text.get(), length) : std::string();
    if (stubText.find(EditedConstant) == std::string::npos) {
        std::fprintf(stderr, "%ls does not hold %s\n", EditedFile, EditedConstant);
        return 1;
    }
    const bool driverParallel = [] {
        EngineServices::openGL->AllowParallelShaderCompile(true);
        return EngineServices::openGL->ParallelShaderCompile();
    }();
    float beat = FirstBeat;
    SaveFigures figures[2];
    // Unique per run, so that not even a cache kept between runs knows them.
    const long salt = static_cast<long>(Clock::now().time_since_epoch().count() % 100000);
    for (int save = 0; save < saves; ++save) {
        for (bool parallel : {false, true}) {
            EngineServices::openGL->AllowParallelShaderCompile(parallel);
            const std::string constant =
                "0.000" + std::to_string(800000 + salt * 10 + save * 2 + parallel);
            MeasureSave(session, beat, stubText, constant, figures[parallel]);
        }
    }
    session.Close();

    std::printf("driver offers parallel shader compiles: %s\n", driverParallel ? "yes" : "no");
    std::printf("%-12s %10s %10s %10s %10s %12s %12s\n", "path", "gap ratio", "longest", "median",
                "build", "rest of save", "cold start");
    for (bool parallel : {false, true}) {
        const SaveFigures& f = figures[parallel];
        std::printf("%-12s %10.2f %8.0fms %8.0fms %8.0fms %10.0fms %10.0fms\n", PathName(parallel),
                    Median(f.ratios), Median(f.longestMs), Median(f.medianMs), Median(f.buildMs),
                    Median(f.saveFramesMs) - Median(f.buildMs), coldMs[parallel]);
    }
    std::printf(
        "longest frame gap over median around a stub save: parallel %.2f, synchronous %.2f "
        "(goal at most 2); cold start to first frame: parallel %.0f ms, synchronous %.0f ms\n",
        Median(figures[1].ratios), Median(figures[0].ratios), coldMs[1], coldMs[0]);
    return 0;
}
