// The problems panel's lines: warnings and errors only, newest kept, and the
// place a document message names shown before the message.
#include "preview/ProblemLog.h"

#include <gtest/gtest.h>

#include <string>

#include "document/LoadDocument.h"
#include "support/LogCapture.h"

namespace {

TEST(ProblemLog, ShowsTheFaultsPlaceBeforeTheMessage) {
    ProblemLog problems;
    LoadDocument("{\"nodes\": [\n  {\"node\": \"Document\", \"id\": 1}\n  {}\n]}", nullptr,
                 "demo.vtr");
    ASSERT_EQ(problems.Lines().size(), 1u);
    const std::string& text = problems.Lines()[0].text;
    EXPECT_EQ(problems.Lines()[0].level, Error);
    const std::string place =
        "demo.vtr:3:3: error: Missing a comma or ']' after an array element.\n  {}\n  ^\n";
    EXPECT_EQ(text.substr(0, place.size()), place) << text;
    EXPECT_NE(text.find("]: Document is not valid JSON: Missing a comma", place.size()),
              std::string::npos)
        << text;
}

TEST(ProblemLog, KeepsOtherMessagesAsTheyAreAndOnlyProblems) {
    ProblemLog problems;
    LOG_INFO("Progress\ndemo.vtr:1:1: not a problem");
    LOG_WARNING("Two lines\nof text");
    LOG_ERROR("demo.vtr:2:5: a place of its own");
    ASSERT_EQ(problems.Lines().size(), 2u);
    EXPECT_NE(problems.Lines()[0].text.find("]: Two lines\nof text"), std::string::npos);
    EXPECT_NE(problems.Lines()[1].text.find("]: demo.vtr:2:5: a place of its own"),
              std::string::npos);
}

}  // namespace
