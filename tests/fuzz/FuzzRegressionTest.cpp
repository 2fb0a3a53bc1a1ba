// Replays every input kept for a fuzz target (fuzz/regressions/TARGET/, the
// inputs that once failed, and fuzz/seeds/TARGET/) through the target's own
// entry point, so that an old fault coming back fails the ordinary suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets/FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> KeptInputs(const char* kind, const std::string& target) {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(CADENCE_SOURCE_DIR) / "fuzz" / kind / target;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class KeptFuzzInputs : public testing::TestWithParam<FuzzTarget> {};

TEST_P(KeptFuzzInputs, RunCleanly) {
    const FuzzTarget& target = GetParam();
    size_t replayed = 0;
    for (const char* kind : {"regressions", "seeds"}) {
        for (const fs::path& file : KeptInputs(kind, target.name)) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            EXPECT_EQ(target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                      0);
            ++replayed;
        }
    }
    // Every target starts from kept seeds; none may lose them unnoticed.
    EXPECT_GT(replayed, 0u) << "no kept inputs for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptFuzzInputs,
                         testing::ValuesIn(FuzzTargets, FuzzTargets + FuzzTargetCount),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
