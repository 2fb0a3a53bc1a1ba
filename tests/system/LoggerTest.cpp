/*
 * Checks how log prefixes are built and what listeners receive from the logger. Tests create a
 * LogCapture first, let the logger print, then read the collected messages back in order. The
 * logger is one shared instance, so the tests that add a listener or start holding messages undo
 * that themselves before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "system/Logger.h"

namespace {

struct PrefixCase {
    const char* prettyFunction;
    int line;
    const char* expected;
};

class LogPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LogPrefix, NamesTheQualifiedFunctionAndLine) {
    const PrefixCase& c = GetParam();
    std::wstring prefix = MakeLogPrefix(c.prettyFunction, c.line);
    // Copying wide characters one by one into a narrow string works because the expected prefixes
    // are plain ASCII.
    EXPECT_EQ(std::string(prefix.begin(), prefix.end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, LogPrefix,
    ::testing::Values(
        PrefixCase{"std::unique_ptr<char []> System::ReadFile(const std::wstring&, size_t*)", 9,
                   "[System::ReadFile():9]: "},
        PrefixCase{"int main(int, char**)", 103, "[main():103]: "},
        PrefixCase{"bool ValueSlot<N>::Connect(Node*) [with int N = 0]", 7,
                   "[ValueSlot::Connect():7]: "},
        PrefixCase{"virtual void StubNode::Operate()", 12, "[StubNode::Operate():12]: "},
        PrefixCase{"Pass::Pass()", 1, "[Pass::Pass():1]: "},
        PrefixCase{"void {anonymous}::Helper(int)", 5, "[Helper():5]: "},
        PrefixCase{"void Movie::Render()::<lambda(int)>", 3, "[Movie::Render():3]: "}));

TEST(Logger, PrintHandsListenersThePrefixFollowedByTheMessage) {
    LogCapture log;
    Logger::Instance().Print(Error, L"[WinMain():103]: ", "Can't initialize audio");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].level, Error);
    EXPECT_EQ(log.Messages()[0].text, "[WinMain():103]: Can't initialize audio");
}

TEST(Logger, FormatsNarrowAndWideArguments) {
    LogCapture log;
    Logger::Instance().Print(Info, L"[A():1]: ", "dev %d: %s\n", 1, "Speakers");
    Logger::Instance().PrintWide(Warning, L"[B():2]: ", L"file %ls, %d bytes", L"demo.vtr", 42);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0].text, "[A():1]: dev 1: Speakers\n");
    EXPECT_EQ(log.Messages()[1].level, Warning);
    EXPECT_EQ(log.Messages()[1].text, "[B():2]: file demo.vtr, 42 bytes");
}

TEST(Logger, MacrosPrefixTheCallingFunction) {
    LogCapture log;
    LOG_WARNING("value %d", 5);
    ASSERT_EQ(log.Messages().size(), 1u);
    const std::string& text = log.Messages()[0].text;
    // GoogleTest turns the suite and test names into a class with a TestBody method. The line
    // number after the colon is left unchecked, so moving the test does not break it.
    EXPECT_EQ(text.rfind("[Logger_MacrosPrefixTheCallingFunction_Test::TestBody():", 0), 0u)
        << text;
    // The last 10 characters are exactly "]: value 5", which skips the line number.
    EXPECT_EQ(text.substr(text.size() - 10), "]: value 5");
}

TEST(Logger, CutsLongMessagesToTheBuffer) {
    LogCapture log;
    std::string huge(50000, 'x');
    Logger::Instance().Print(Info, L"[A():1]: ", "%s", huge.c_str());
    std::wstring wideHuge(50000, L'y');
    Logger::Instance().PrintWide(Info, L"[B():1]: ", L"%ls", wideHuge.c_str());
    ASSERT_EQ(log.Messages().size(), 2u);
    // The prefix counts towards the limit: prefix and text together fill BufferSize - 1
    // characters.
    EXPECT_EQ(log.Messages()[0].text.size(), Logger::BufferSize - 1);
    EXPECT_LE(log.Messages()[1].text.size(), Logger::BufferSize - 1);
    EXPECT_EQ(log.Messages()[1].text.rfind("[B():1]: yyy", 0), 0u);
}

TEST(Logger, AListenerAddedTwiceHearsEachMessageOnce) {
    int calls = 0;
    // The lambda captures nothing, so the counter has to arrive through the target pointer.
    auto count = [](void* target, const LogRecord&) { ++*static_cast<int*>(target); };
    Logger::Instance().AddListener(&calls, count);
    Logger::Instance().AddListener(&calls, count);
    Logger::Instance().Print(Info, L"", "once");
    // One removal must undo both additions, because the listener points at a local variable that
    // is gone after the test.
    Logger::Instance().RemoveListener(&calls, count);
    EXPECT_EQ(calls, 1);
}

// Held messages reach no listener until delivered, then come out as they were.
TEST(Logger, HeldMessagesAreDeliveredLaterAsTheyWere) {
    LogCapture log;
    std::vector<Logger::HeldMessage> held;
    Logger::Instance().Hold(&held);
    Logger::Instance().Print(Warning, L"[A():1]: ", "first %d", 1);
    Logger::Instance().PrintWide(Error, L"[B():2]: ", L"second %ls", L"wide");
    // Passing null ends the holding, so "now" below goes straight to the listeners.
    Logger::Instance().Hold(nullptr);
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_EQ(held.size(), 2u);
    Logger::Instance().Print(Info, L"", "now");
    for (const Logger::HeldMessage& message : held) Logger::Instance().DeliverHeld(message);
    ASSERT_EQ(log.Messages().size(), 3u);
    // "now" was printed last but arrives first: listeners see the order of delivery, not of
    // printing.
    EXPECT_EQ(log.Messages()[0].text, "now");
    EXPECT_EQ(log.Messages()[1].level, Warning);
    EXPECT_EQ(log.Messages()[1].text, "[A():1]: first 1");
    EXPECT_EQ(log.Messages()[2].level, Error);
    EXPECT_EQ(log.Messages()[2].text, "[B():2]: second wide");
}

}  // namespace
