// "Texture" payloads against the real driver: the loader decodes the pixels and
// the GPU resource manager makes the texture.
#include "document/TexturePayload.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderTestHelpers.h"
#include "SlotTestNode.h"
#include "render/GpuTexture.h"
#include "support/GLTestContext.h"

namespace {

class TexturePayload : public GLServicesTest {
protected:
    // Each call hands over the same loader pointer, so the tests finish their checks on one node
    // before they load the next.
    StaticValueNode<TextureType>* LoadTexture(const std::string& members) {
        return LoadSingleElement<StaticValueNode<TextureType>>(loader, "Texture", members);
    }

    LogCapture log;
    std::unique_ptr<JSONDeserializer> loader;
};

// The texels as OpenGL holds them, read back as R, G, B, A bytes.
std::vector<uint8_t> ReadTexelsRGBA(const GpuTexture& texture) {
    // Four bytes for each texel whatever the texture's own format, because the read below asks for
    // RGBA bytes: 2 x 2 texels take 16.
    std::vector<uint8_t> texels(static_cast<size_t>(texture.width * texture.height * 4));
    // Reads level 0 by texture name, without binding it. The buffer size lets OpenGL refuse a read
    // that would not fit, and rows of four-byte texels need no padding at the default pack
    // alignment.
    glGetTextureImage(texture.texture, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(texels.size()), texels.data());
    return texels;
}

TEST_F(TexturePayload, BytesAreBlueGreenRedAlpha) {
    auto* node = LoadTexture(R"("width": 1, "height": 1, "type": "RGBA8", "base64": "ECAwQA==")");
    ASSERT_NE(node, nullptr);
    GpuTexture* texture = node->value;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(log.CountAt(Error), 0u);
    EXPECT_EQ(texture->format, 0);
    EXPECT_EQ(texture->width, 1);
    EXPECT_EQ(texture->height, 1);
    EXPECT_EQ(texture->data, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
    EXPECT_NE(texture->texture, 0u);
    // The stored bytes 0x10, 0x20, 0x30 are blue, green and red, so a read in RGBA order returns
    // 0x30, 0x20, 0x10; alpha 0x40 keeps its place.
    EXPECT_EQ(ReadTexelsRGBA(*texture), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));
}

TEST_F(TexturePayload, RowsRunFromLeftToRightStartingAtTheFirstRow) {
    // 2 x 2 texels: red, green / blue, white (bytes B, G, R, A).
    auto* node = LoadTexture(R"("width": 2, "height": 2, "type": "RGBA8",
                                "base64": "AAD//wD/AP//AAD//////w==")");
    ASSERT_TRUE(node && node->value);
    // OpenGL returns the row at y = 0 first. A vertical flip would put blue and white in front,
    // and a mirrored row would put green before red.
    EXPECT_EQ(
        ReadTexelsRGBA(*node->value),
        (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST_F(TexturePayload, PixelBufferHasTheFormatsSize) {
    const struct {
        const char* type;
        int format;
        // Six texels times the texel size: 4 bytes give 24, 8 give 48 and 16 give 96. The two
        // 48-byte types are told apart by their format number.
        size_t bytes;
    } cases[] = {{"RGBA8", 0, 24}, {"RGBA16", 1, 48}, {"RGBA16F", 2, 48}, {"RGBA32F", 3, 96}};
    for (const auto& c : cases) {
        auto* node = LoadTexture(
            std::string(R"("width": 3, "height": 2, "base64": "", "type": ")") + c.type + "\"");
        ASSERT_TRUE(node && node->value) << c.type;
        EXPECT_EQ(node->value->format, c.format);
        EXPECT_EQ(node->value->data.size(), c.bytes) << c.type;
        EXPECT_EQ(node->value->dataBytes, static_cast<int>(c.bytes)) << c.type;
    }
    EXPECT_EQ(log.CountAt(Error), 0u);
}

TEST_F(TexturePayload, ShortPayloadIsZeroFilledAndLongOneCut) {
    auto* shortNode =
        LoadTexture(R"("width": 2, "height": 1, "type": "RGBA8", "base64": "AQIDBA==")");
    ASSERT_TRUE(shortNode && shortNode->value);
    // Two texels need 8 bytes and the payload brings 4, so the second texel is all zero.
    EXPECT_EQ(shortNode->value->data, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    auto* longNode =
        LoadTexture(R"("width": 1, "height": 1, "type": "RGBA8", "base64": "AQIDBAUGBwg=")");
    ASSERT_TRUE(longNode && longNode->value);
    // One texel needs 4 bytes; the payload's remaining ones are dropped.
    EXPECT_EQ(longNode->value->data, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Neither length is treated as an error, so a wrong payload size leaves no error in the log.
    EXPECT_EQ(log.CountAt(Error), 0u);
}

TEST_F(TexturePayload, UnknownTypeIsReportedAndGivesATextureWithoutPixels) {
    // Type names are case-sensitive: "RGBA8" is known, "rgba8" is not.
    auto* node = LoadTexture(R"("width": 2, "height": 2, "type": "rgba8", "base64": "AQIDBA==")");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(OneErrorContaining(
        log, {"[JSONDeserializer::DeserializeTextureNode():", "]: Unknown texture type: rgba8"}));
    // Unlike a rejected size, an unknown type still gives the node a texture object, marked by
    // format -1 and an empty pixel buffer.
    ASSERT_NE(node->value, nullptr);
    EXPECT_EQ(node->value->format, -1);
    EXPECT_TRUE(node->value->data.empty());
    EXPECT_EQ(node->value->dataBytes, 0);
}

TEST_F(TexturePayload, NewTextureIsAnnouncedToDependents) {
    // Declared before the watcher and so destroyed after it: the connected slot goes away before
    // its source does.
    StaticValueNode<TextureType> node;
    SlotTestNode watcher;
    watcher.texture.Connect(&node);
    rapidjson::Document json;
    json.Parse(R"({"width": 1, "height": 1, "type": "RGBA8", "base64": "ECAwQA=="})");
    // An empty document is enough, since the loader is needed only to call DeserializeTextureNode
    // on a node made by hand.
    JSONDeserializer loader(R"({"nodes": []})");
    for (size_t round = 1; round <= 2; ++round) {
        GpuTexture* before = node.value;
        ASSERT_EQ(loader.DeserializeTextureNode(json, node).status, PayloadStatus::Loaded);
        EXPECT_NE(node.value, before);
        // The count is cumulative, so matching the round means one ValueChanged for each load and
        // none from Connect. The second round covers replacing a texture that is already there.
        EXPECT_EQ(watcher.CountReceived(ValueChanged, &watcher.texture), round);
    }
}

// Sizes from the file are bounded before anything is allocated; the node stays, without a texture.
TEST_F(TexturePayload, OversizedOrEmptyTexturesAreRejected) {
    const struct {
        const char* members;
        const char* message;
    } cases[] = {
        {R"("width": 0, "height": 4, "type": "RGBA8")",
         "texture size 0 x 4 is outside 1 to 16384 a side"},
        {R"("width": 4, "height": -2, "type": "RGBA8")", "texture size 4 x -2 is outside"},
        {R"("width": 16385, "height": 1, "type": "RGBA8")", "texture size 16385 x 1 is outside"},
        {R"("width": 2147483647, "height": 2147483647, "type": "RGBA32F")",
         "texture size 2147483647 x 2147483647 is outside"},
        {R"("width": 16384, "height": 16384, "type": "RGBA32F")",
         "texture 16384 x 16384 RGBA32F needs 4294967296 bytes, more than 1073741824"},
    };
    // The last case passes the limit on each side and fails on memory: 16384 * 16384 * 16 bytes is
    // 4294967296, which is 2^32 and would wrap to 0 in 32 bits. With 2147483647 a side even a
    // 64-bit product would overflow, so the sides have to be checked before the bytes are
    // computed.
    for (const auto& c : cases) {
        // The log belongs to the fixture and would otherwise still hold the error of the previous
        // case.
        log.Clear();
        auto* node = LoadTexture(std::string(c.members) + R"(, "base64": "AQIDBA==")");
        ASSERT_NE(node, nullptr) << c.members;
        EXPECT_EQ(node->value, nullptr);
        EXPECT_TRUE(OneErrorContaining(
            log, {"nodes[0] (id 1) (\"Texture\"): ", c.message, "the node has no texture"}));
    }
}

TEST_F(TexturePayload, MissingOrMistypedMembersSkipTheElement) {
    const struct {
        const char* members;
        const char* problem;
    } cases[] = {
        {R"("height": 1, "type": "RGBA8", "base64": "")",
         "\"width\" is missing or not a 32-bit integer"},
        {R"("width": 1.5, "height": 1, "type": "RGBA8", "base64": "")", "\"width\" is missing"},
        {R"("width": 1, "height": "1", "type": "RGBA8", "base64": "")", "\"height\" is missing"},
        {R"("width": 1, "height": 1, "base64": "")", "\"type\" is missing or not a string"},
        {R"("width": 1, "height": 1, "type": 0, "base64": "")",
         "\"type\" is missing or not a string"},
        {R"("width": 1, "height": 1, "type": "RGBA8")", "\"base64\" is missing or not a string"},
        {R"("width": 1, "height": 1, "type": "RGBA8", "base64": ["ECAwQA=="])",
         "\"base64\" is missing"},
    };
    for (const auto& c : cases) {
        log.Clear();
        // A missing or mistyped member costs the whole element, so no node comes back; a size out
        // of range leaves the node in place without a texture. The width 1.5 counts as mistyped,
        // not as something to round.
        EXPECT_EQ(LoadTexture(c.members), nullptr) << c.members;
        EXPECT_TRUE(OneErrorContaining(
            log,
            {std::string("nodes[0] (id 1) (\"Texture\"): ") + c.problem, "; element skipped"}));
    }
}

}  // namespace
