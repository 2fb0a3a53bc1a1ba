// A save killed part way (SIGKILL, no chance to clean up) must leave the file
// as it was before or as the save meant it, never a mix or a truncation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "edit/EditSession.h"
#include "edit/ValueEdits.h"
#include "support/TempFolder.h"

namespace {

// Large enough that a save takes a while: many value nodes, no GPU payloads.
std::string ManyFloats(int count) {
    std::string text = "{\"nodes\": [";
    for (int id = 1; id <= count; ++id)
        text += (id > 1 ? ", " : "") + std::string("{\"node\": \"Float\", \"id\": ") +
                std::to_string(id) + ", \"name\": \"value of some length\", \"value\": 0}";
    return text + "]}";
}

// The saved text of the document with node 1 set to value.
std::string SavedWith(const std::string& text, float value) {
    std::vector<DocumentNode> nodes;
    LoadDocumentNodes(text.c_str(), nodes);
    DocumentModel model;
    model.Adopt(std::move(nodes));
    EditSession session;
    session.Attach(&model);
    std::string error;
    session.History().Apply(ValueEdits::SetNodeValue(model, 1, value, error));
    const std::string saved = SaveDocument(model.Nodes());
    model.Free();
    return saved;
}

TEST(KilledSave, LeavesTheOldOrTheNewFileNeverAMix) {
    const std::string text = ManyFloats(20000);
    const std::string before = SavedWith(text, 0);
    const std::string after = SavedWith(text, 1);
    ASSERT_NE(before, after);
    TempFolder temp;
    const std::string path = (temp.path / "demo.vtr").string();
    temp.Write("demo.vtr", before);

    for (int round = 0; round < 6; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two states in turn until it is killed.
            std::vector<DocumentNode> nodes;
            LoadDocumentNodes(text.c_str(), nodes);
            DocumentModel model;
            model.Adopt(std::move(nodes));
            EditSession session;
            session.Attach(&model);
            for (float value = 1;; value = 1 - value) {
                std::string error;
                size_t bytes = 0;
                session.History().Apply(ValueEdits::SetNodeValue(model, 1, value, error));
                if (!session.Save(path, bytes, error)) _exit(1);
                if (ready[1] >= 0) {
                    (void)!write(ready[1], "s", 1);  // saves are under way
                    close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        close(ready[1]);
        char saved = 0;
        ASSERT_EQ(read(ready[0], &saved, 1), 1) << "the saving process never saved";
        close(ready[0]);
        // Somewhere within the next saves.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own";
        const std::string found = TempFolder::Read(path);
        EXPECT_TRUE(found == before || found == after)
            << "round " << round << ": " << found.size() << " bytes, neither text";
    }
}

}  // namespace
