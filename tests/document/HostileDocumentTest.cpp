// Documents built to break the loader: nesting far past any real document, a
// text over the size limit. Each ends in a message, never in a crash; the
// texts are generated here rather than kept as large files.
#include <gtest/gtest.h>

#include <string>

#include "document/JSONDeserializer.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "support/LogCapture.h"

namespace {

const char SmallDocument[] = R"({"nodes": [{"node": "Document", "id": 1}])";

// A valid document with an extra member nesting depth arrays.
std::string WithNestedMember(int depth) {
    return SmallDocument + std::string(R"(, "extra": )") + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

bool OnlyErrorContains(const LogCapture& log, const std::string& fragment) {
    return log.Messages().size() == 1 && log.Messages()[0].level == Error &&
           log.Messages()[0].text.find(fragment) != std::string::npos;
}

TEST(HostileDocuments, OpenBracketsPastTheLimitAreRefusedNamingFileAndLimit) {
    for (int count : {1001, 150000}) {
        LogCapture log;
        EXPECT_EQ(LoadDocument(std::string(count, '[').c_str(), nullptr, "demo.vtr"), nullptr);
        EXPECT_TRUE(
            OnlyErrorContains(log, "demo.vtr nests arrays and objects deeper than 1000 levels"))
            << count << ": " << (log.Messages().empty() ? "" : log.Messages()[0].text);
    }
}

TEST(HostileDocuments, NestingUpToTheLimitLoadsAndOneMoreLevelDoesNot) {
    // The nodes array and the root object take two levels.
    {
        LogCapture log;
        EXPECT_NE(LoadDocument(WithNestedMember(MaxDocumentDepth - 1).c_str(), nullptr, "deep.vtr"),
                  nullptr);
        EXPECT_EQ(log.CountAt(Error), 0u);
    }
    LogCapture log;
    EXPECT_EQ(LoadDocument(WithNestedMember(MaxDocumentDepth).c_str(), nullptr, "deep.vtr"),
              nullptr);
    EXPECT_TRUE(OnlyErrorContains(log, "deep.vtr nests arrays and objects deeper than"));
}

TEST(HostileDocuments, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string text = R"({"nodes": [{"node": "Document", "id": 1, "name": ")" +
                             std::string(5000, '[') + R"(\"{{{{"}]})";
    LogCapture log;
    Document* document = LoadDocument(text.c_str(), nullptr, "names.vtr");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(log.CountAt(Error), 0u);
}

TEST(HostileDocuments, TheParserItselfKeepsTheCallStackFlat) {
    // Past the loader's depth check, straight to the parser: 200,000 levels.
    LogCapture log;
    JSONDeserializer loader(WithNestedMember(200000).c_str());
    EXPECT_NE(loader.document, nullptr);
    JSONDeserializer unclosed(std::string(200000, '{').c_str());
    EXPECT_EQ(unclosed.document, nullptr);
    EXPECT_TRUE(log.Contains("Document is not valid JSON"));
}

TEST(HostileDocuments, TextOverTheSizeLimitIsRefusedBeforeParsing) {
    // Spaces that would parse as an empty document: the limit speaks first.
    std::string text(MaxDocumentBytes + 1, ' ');
    {
        LogCapture log;
        EXPECT_EQ(LoadDocument(text.c_str(), nullptr, "huge.vtr"), nullptr);
        EXPECT_TRUE(OnlyErrorContains(log, "huge.vtr is larger than 67108864 bytes (64 MB)"))
            << (log.Messages().empty() ? "" : log.Messages()[0].text);
    }
    text.pop_back();  // exactly at the limit: read, and found empty
    LogCapture log;
    EXPECT_EQ(LoadDocument(text.c_str(), nullptr, "huge.vtr"), nullptr);
    EXPECT_TRUE(OnlyErrorContains(log, "Document is not valid JSON: The document is empty."));
}

}  // namespace
