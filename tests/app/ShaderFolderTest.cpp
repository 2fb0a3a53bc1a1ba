/*
 * Checks how a folder tree of .shader files becomes pairs of key and text, and how those reach the
 * stub library. Each test builds a small tree below engine/main in a temporary folder, walks it,
 * and compares the whole map of results, so an extra key fails as surely as a missing one. Entries
 * the walk cannot use are judged by the messages captured during the test. The last test goes
 * through LoadShaderFolder instead, which needs a library installed as a service first.
 */
#include "app/ShaderFolder.h"

#include <gtest/gtest.h>

#include <map>

#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "system/System.h"
#include "support/TempFolder.h"
#include "support/ScopedService.h"

namespace fs = std::filesystem;

namespace {

class ShaderFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        root = temp.path / "engine" / "main";
        fs::create_directories(root);
    }

    // Writes below engine/main even when a test has pointed root elsewhere.
    void Write(const std::string& relative, const std::string& text) {
        temp.Write("engine/main/" + relative, text);
    }

    // Walks the tree and returns key -> text.
    std::map<std::string, std::string> Walk() {
        std::map<std::string, std::string> found;
        // The root is passed with its closing slash, and keys come back relative to it.
        WalkShaderFolder(System::ToWide(root.string() + "/"),
                         [&](const std::string& key, const std::string& text) {
                             // Assigning to the map would hide a second visit to the same key, so
                             // it is caught before the text is stored.
                             EXPECT_EQ(found.count(key), 0u) << "visited twice: " << key;
                             found[key] = text;
                         });
        return found;
    }

    // Keeps only the errors about folders; one about a file that cannot be opened is not counted
    // here.
    std::vector<std::string> FolderErrors() const {
        std::vector<std::string> errors;
        for (const std::string& text : log.At(Error))
            if (text.find("Cannot read folder: ") != std::string::npos) errors.push_back(text);
        return errors;
    }

    TempFolder temp;
    // Where Walk starts; a test may change it before walking.
    fs::path root;
    LogCapture log;
};

TEST_F(ShaderFolderTest, SubfolderShaderAndTextFileInRoot) {
    Write("postprocess/fullscreen-vertex.shader", "// fullscreen");
    Write("readme.txt", "not a stub");
    std::map<std::string, std::string> found = Walk();
    EXPECT_EQ(
        found,
        (std::map<std::string, std::string>{{"postprocess/fullscreen-vertex", "// fullscreen"}}));
    std::vector<std::string> errors = FolderErrors();
    ASSERT_EQ(errors.size(), 1u);
    // A name without the .shader ending is taken for a folder, so the error shows the text file's
    // path with a slash after it.
    EXPECT_NE(errors[0].find((root / "readme.txt").string() + "/"), std::string::npos) << errors[0];
}

TEST_F(ShaderFolderTest, KeysJoinFolderLevelsWithSlash) {
    Write("uber.shader", "u");
    Write("material/solid/solidPass-vertex.shader", "v");
    Write("material/solid/solidPass-fragment.shader", "f");
    EXPECT_EQ(Walk(),
              (std::map<std::string, std::string>{{"uber", "u"},
                                                  {"material/solid/solidPass-vertex", "v"},
                                                  {"material/solid/solidPass-fragment", "f"}}));
    EXPECT_TRUE(FolderErrors().empty());
}

// The ending is matched by case, so loud.SHADER goes the way of readme.txt: no key, one folder
// error.
TEST_F(ShaderFolderTest, UpperCaseExtensionIsTriedAsFolder) {
    Write("loud.SHADER", "x");
    EXPECT_TRUE(Walk().empty());
    EXPECT_EQ(FolderErrors().size(), 1u);
}

TEST_F(ShaderFolderTest, NamesEndingInDotAreSkippedSilently) {
    Write("odd.", "x");
    // The folder's own name ends in a dot, so the shader inside is never reached although its name
    // is fine.
    Write("dotted./inner.shader", "hidden");
    EXPECT_TRUE(Walk().empty());
    EXPECT_TRUE(log.At(Error).empty());
}

TEST_F(ShaderFolderTest, UnreadableShaderIsSkippedAndTheWalkGoesOn) {
    // The link's target does not exist. Its name still ends in .shader, so it is opened as a file
    // and fails there, not as a folder.
    fs::create_symlink(temp.path / "nowhere.shader", root / "broken.shader");
    Write("good.shader", "g");
    EXPECT_EQ(Walk(), (std::map<std::string, std::string>{{"good", "g"}}));
    EXPECT_TRUE(log.Contains("Cannot open file for read: "));
}

// An empty file is still visited, unlike one that cannot be read, which leaves no key.
TEST_F(ShaderFolderTest, EmptyShaderFileGivesEmptyText) {
    Write("empty.shader", "");
    EXPECT_EQ(Walk(), (std::map<std::string, std::string>{{"empty", ""}}));
}

TEST_F(ShaderFolderTest, TextKeepsBytesAfterANul) {
    const char bytes[] = "//: name x\n\0// after\n";
    // The length is given because building from the pointer alone would stop at the inner NUL. The
    // 1 taken off is the NUL that ends the literal.
    const std::string text(bytes, sizeof bytes - 1);
    Write("withNul.shader", text);
    EXPECT_EQ(Walk()["withNul"], text);
}

TEST_F(ShaderFolderTest, MissingRootReportsOnceAndFindsNothing) {
    root = temp.path / "absent";
    EXPECT_TRUE(Walk().empty());
    EXPECT_EQ(FolderErrors().size(), 1u);
}

TEST_F(ShaderFolderTest, LinkBackUpTheTreeIsNotFollowed) {
    Write("a/stub.shader", "s");
    // Following "loop" would lead round in a circle, and following "again" would find the stub a
    // second time as "again/stub". Each link costs one warning.
    fs::create_directory_symlink(root, root / "a" / "loop");
    fs::create_directory_symlink(root / "a", root / "again");
    EXPECT_EQ(Walk(), (std::map<std::string, std::string>{{"a/stub", "s"}}));
    EXPECT_EQ(log.At(Warning).size(), 2u);
}

TEST_F(ShaderFolderTest, LinkedShaderFileIsStillRead) {
    temp.Write("elsewhere/real.shader", "linked");
    // Only links to folders are refused. The key comes from the link's name, alias, and not from
    // the file it points to.
    fs::create_symlink(temp.path / "elsewhere" / "real.shader", root / "alias.shader");
    EXPECT_EQ(Walk(), (std::map<std::string, std::string>{{"alias", "linked"}}));
}

TEST_F(ShaderFolderTest, TreeDeeperThanTheLimitStopsAtTheLimit) {
    std::string deepest;
    std::string atLimit;
    // Builds a chain three folders deeper than the limit and notes the path at the limit itself.
    // With a limit of 2, atLimit would be "d/d/" and deepest "d/d/d/d/d/".
    for (int level = 1; level <= MaxShaderFolderDepth + 3; ++level) {
        deepest += "d/";
        if (level == MaxShaderFolderDepth) atLimit = deepest;
    }
    Write(atLimit + "kept.shader", "k");
    Write(deepest + "lost.shader", "l");
    std::map<std::string, std::string> found = Walk();
    EXPECT_EQ(found, (std::map<std::string, std::string>{{atLimit + "kept", "k"}}));
    // One warning, not three: the walk stops at the first folder past the limit and never sees
    // those below.
    EXPECT_EQ(log.At(Warning).size(), 1u);
}

TEST_F(ShaderFolderTest, LoadsEveryShaderIntoTheStubLibrary) {
    Write("uber.shader", "uber text");
    Write("postprocess/fullscreen-vertex.shader", "vertex text");
    StubLibrary library;
    {
        // LoadShaderFolder takes no library, so it has to find this one through the service
        // pointer. The block limits the installation to the load; the checks then use the library
        // directly.
        ScopedService<StubLibrary> installed(EngineServices::stubLibrary, &library);
        LoadShaderFolder(System::ToWide(root.string() + "/"));
    }
    EXPECT_EQ(library.Count(), 2u);
    ASSERT_NE(library.Get("postprocess/fullscreen-vertex"), nullptr);
    EXPECT_EQ(library.Get("postprocess/fullscreen-vertex")->source.Value(), "vertex text");
    ASSERT_NE(library.Get("uber"), nullptr);
    EXPECT_EQ(library.Get("uber")->source.Value(), "uber text");
}

}  // namespace
