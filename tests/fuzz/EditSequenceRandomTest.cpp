// Random edit sequences over the bundled production, through the same entry
// point the fuzz target has: long histories of port requests, panel drags
// with requests in their middle, undos and redos, each unwound to the
// original bytes and wound up again to the bytes of the end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/LogCapture.h"
#include "targets/FuzzTargets.h"

namespace {

TEST(EditSequence, RandomHistoriesUndoToTheOriginalAndRedoToTheEnd) {
    LogCapture log;
    std::mt19937 random(43);
    for (size_t length : {64u, 900u, 2500u, 4000u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        EXPECT_EQ(FuzzEditSequence(bytes.data(), bytes.size()), 0);
    }
}

}  // namespace
