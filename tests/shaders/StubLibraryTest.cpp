/*
 * Checks StubLibrary as the owner of StubNodes that are looked up by name. SetSource creates a
 * node or hands new text to the one already registered, and Get returns that node or null.
 * Analysis waits until the node is evaluated. The teardown tests connect nodes and watchers that
 * outlive the library, to see that its stubs leave no connections behind.
 */
#include <gtest/gtest.h>

#include "render/EngineServices.h"
#include "graph/ValueNode.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubTestHelpers.h"
#include "shaders/StubWatcher.h"
#include "support/ScopedService.h"

namespace {

const char* const Uber = ":name \"uber\"\nSHADER {}\n";

// The key is the name passed to SetSource, not the ":name" in the text: the second stub calls
// itself "v" but is found by its path.
TEST(StubLibrary, SetSourceRegistersAStubByName) {
    StubLibrary library;
    library.SetSource("uber", Uber);
    library.SetSource("material/solid/solidPass-vertex", ":name \"v\"\n");
    EXPECT_EQ(library.Count(), 2u);
    StubNode* uber = library.Get("uber");
    ASSERT_NE(uber, nullptr);
    EXPECT_EQ(uber->source.Value(), Uber);
    EXPECT_NE(library.Get("material/solid/solidPass-vertex"), uber);
    // Nothing is analysed until the stub is evaluated.
    EXPECT_EQ(uber->GetMetadata(), nullptr);
    uber->Evaluate();
    ASSERT_NE(uber->GetMetadata(), nullptr);
    EXPECT_EQ(uber->GetMetadata()->name, "uber");
}

// Replacing a text must keep the node, since others hold pointers to it and connections from it.
// Identical text is no change: nothing is posted and the analysis stays valid.
TEST(StubLibrary, SetSourceUpdatesTheRegisteredStub) {
    StubLibrary library;
    library.SetSource("uber", Uber);
    StubNode* uber = library.Get("uber");
    uber->Evaluate();
    StubWatcher watcher(uber);

    library.SetSource("uber", Uber);
    EXPECT_TRUE(watcher.codes.empty());
    EXPECT_TRUE(uber->operated);

    library.SetSource("uber", ":name \"uber\"\n:param float x\n");
    EXPECT_EQ(library.Get("uber"), uber);
    EXPECT_EQ(library.Count(), 1u);
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{ValueChanged});
    // The new parameter gets its slot only now; until this call the node has merely announced
    // ValueChanged.
    uber->Evaluate();
    EXPECT_EQ(uber->inputs.size(), 1u);
}

// Lookup is case-sensitive, so "Uber" does not find "uber". Each failed lookup logs one error that
// quotes the requested name.
TEST(StubLibrary, GetOfAnUnknownNameIsNullAndLogged) {
    StubLibrary library;
    library.SetSource("uber", Uber);
    LogCapture log;
    EXPECT_EQ(library.Get("postprocess/fullscreen-vertex"), nullptr);
    EXPECT_EQ(library.Get("Uber"), nullptr);
    std::vector<LoggedMessage> messages = LoggedMessages(log);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].level, Error);
    EXPECT_EQ(messages[0].function, "StubLibrary::Get");
    EXPECT_NE(messages[0].text.find("'postprocess/fullscreen-vertex'"), std::string::npos);
}

TEST(StubLibrary, TeardownDestroysEveryStub) {
    // The source node and the watcher are declared outside the block so that they outlive the
    // library and can be inspected after it is gone.
    StaticValueNode<FloatType> amountSource;
    StubWatcher watcher;
    {
        StubLibrary library;
        library.SetSource("a", ":name \"a\"\n:param float amount\n");
        library.SetSource("b", ":name \"b\"\n");
        StubNode* a = library.Get("a");
        a->Evaluate();
        ASSERT_TRUE(a->FindParameterSlot("amount")->Connect(&amountSource));
        // "b" draws from "a", so destroying either first must leave the other sound.
        library.Get("b")->source.SetDefault(":name \"b\"\n:param float in\n");
        library.Get("b")->Evaluate();
        ASSERT_TRUE(library.Get("b")->FindParameterSlot("in")->Connect(a));
        ASSERT_TRUE(watcher.stubSlot.Connect(library.Get("b")));
        // Drops what the edits and connections above have posted, so that the count below covers
        // only the teardown.
        watcher.codes.clear();
    }
    EXPECT_TRUE(amountSource.dependents.empty());
    EXPECT_EQ(watcher.stubSlot.Source(), nullptr);
    EXPECT_EQ(watcher.CountOf(ConnectionChanged), 1u);
}

// Handlers reached while the library tears down may still ask it for stubs.
TEST(StubLibrary, LookupsDuringTeardownFindNothing) {
    // Allocated with new so that the test can choose the moment of destruction and watch what
    // happens during it.
    auto* library = new StubLibrary();
    library->SetSource("uber", Uber);
    StubWatcher watcher(library->Get("uber"));
    StubNode* found = nullptr;
    int lookups = 0;
    watcher.onMessage = [&](const Message& message) {
        if (message.code != ConnectionChanged) return;
        ++lookups;
        found = library->Get("uber");
    };
    LogCapture log;
    delete library;
    // Proves that the handler ran. Without this check the null below would mean nothing, as found
    // starts out null.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(found, nullptr);
    // The handler refers to locals that are destroyed before the watcher, and to a library that no
    // longer exists, so it is removed first.
    watcher.onMessage = nullptr;
}

TEST(StubLibrary, IsTheEngineServiceSlot) {
    StubLibrary library;
    // Declared after library and therefore destroyed before it, so the guard ends while the
    // library still exists.
    ScopedService<StubLibrary> installed(EngineServices::stubLibrary, &library);
    library.SetSource("uber", Uber);
    EXPECT_EQ(EngineServices::stubLibrary->Get("uber"), library.Get("uber"));
}

}  // namespace
