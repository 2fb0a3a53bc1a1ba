/*
 * Builds small model and picture files in memory for import tests. The glTF cube is computed face
 * by face into four byte arrays, which are joined, encoded as base64 and embedded in the JSON
 * text, so the geometry needs no second file. CubeGltf only writes a translation and leaves the
 * rest to PlacedCubeGltf. Pictures go from raw RGB bytes through the PNG encoder or libjpeg.
 */
#include "support/ImportFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "document/Base64Encode.h"
#include "system/PngEncoder.h"
#include "system/RgbImage.h"

namespace {

// Appends the value's bytes in the machine's own order. glTF buffers are little-endian, so the
// cube relies on a little-endian host.
template <typename T>
void Append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

namespace ImportFixtures {

std::string CubeGltf(const Vec3& move, const Vec4& color, const std::string& textureUri) {
    char placement[128];
    std::snprintf(placement, sizeof placement, "\"translation\": [%g, %g, %g]", move.x, move.y,
                  move.z);
    return PlacedCubeGltf(placement, color, textureUri);
}

// The placement is pasted into the node as JSON after a comma, so it must be at least one complete
// member, such as a translation or a matrix.
std::string PlacedCubeGltf(const std::string& placement, const Vec4& color,
                           const std::string& textureUri) {
    // Each face: its normal and two axes across it; four corners each.
    const float faces[6][9] = {{1, 0, 0, 0, 0, -1, 0, 1, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                               {0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, -1, 0, 1, 0, 0, 0, 0, 1},
                               {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, -1, 0, 0, 0, 1, 0}};
    std::string positions, normals, texCoords, indices;
    for (int f = 0; f < 6; ++f) {
        const float* n = faces[f];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // Normal plus or minus both axes gives a cube from -1 to 1. On the first face, corner
            // (-1, -1) becomes (1, -1, 1). The first axis crossed with the second equals the
            // normal, so corners run counter-clockwise seen from outside, which is glTF's front
            // side.
            for (int k = 0; k < 3; ++k) Append(positions, n[k] + c[0] * n[3 + k] + c[1] * n[6 + k]);
            for (int k = 0; k < 3; ++k) Append(normals, n[k]);
            Append(texCoords, (c[0] + 1) / 2);
            // Turned over because glTF puts v = 0 at the top of the image: the lower left corner
            // gets (0, 1).
            Append(texCoords, (1 - c[1]) / 2);
        }
        const uint16_t first = uint16_t(f * 4);
        // Two triangles share the diagonal from corner 0 to corner 2. Face 2 starts at vertex 8
        // and yields 8, 9, 10, 8, 10, 11.
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) Append(indices, uint16_t(first + i));
    }
    // This order and these sizes are repeated in the buffer views below: 24 × 12 = 288 bytes, 288
    // again, 24 × 8 = 192 and 36 × 2 = 72, in all 840. Change them together.
    const std::string buffer = positions + normals + texCoords + indices;
    std::string base64;
    AppendBase64(base64, buffer);
    char material[512];
    std::snprintf(material, sizeof material,
                  "{\"name\": \"paint\", \"pbrMetallicRoughness\": {\"baseColorFactor\": "
                  "[%g, %g, %g, %g]%s}}",
                  color.x, color.y, color.z, color.w,
                  textureUri.empty() ? "" : ", \"baseColorTexture\": {\"index\": 0}");
    const std::string node = "{\"name\": \"cube\", \"mesh\": 0, " + placement + "}";
    std::string text =
        "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0,\n"
        "\"scenes\": [{\"nodes\": [0]}],\n\"nodes\": [" +
        std::string(node) +
        "],\n"
        "\"meshes\": [{\"name\": \"cube\", \"primitives\": [{\"attributes\": "
        "{\"POSITION\": 0, \"NORMAL\": 1, \"TEXCOORD_0\": 2}, \"indices\": 3, "
        "\"material\": 0}]}],\n\"materials\": [" +
        std::string(material) + "],\n";
    // Follows the same condition as the material's baseColorTexture, whose index 0 refers to the
    // texture written here.
    if (!textureUri.empty())
        text +=
            "\"textures\": [{\"source\": 0}], \"images\": [{\"uri\": \"" + textureUri + "\"}],\n";
    text += "\"buffers\": [{\"byteLength\": " + std::to_string(buffer.size()) +
            ", \"uri\": \"data:application/octet-stream;base64," + base64 +
            "\"}],\n"
            "\"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 288}, "
            "{\"buffer\": 0, \"byteOffset\": 288, \"byteLength\": 288}, "
            "{\"buffer\": 0, \"byteOffset\": 576, \"byteLength\": 192}, "
            "{\"buffer\": 0, \"byteOffset\": 768, \"byteLength\": 72}],\n"
            "\"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": 24, "
            "\"type\": \"VEC3\", \"min\": [-1, -1, -1], \"max\": [1, 1, 1]}, "
            "{\"bufferView\": 1, \"componentType\": 5126, \"count\": 24, \"type\": \"VEC3\"}, "
            "{\"bufferView\": 2, \"componentType\": 5126, \"count\": 24, \"type\": \"VEC2\"}, "
            "{\"bufferView\": 3, \"componentType\": 5123, \"count\": 36, \"type\": "
            "\"SCALAR\"}]}\n";
    return text;
}

std::string QuadObj() { return "o quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"; }

std::vector<uint8_t> Png(int width, int height, const std::vector<uint8_t>& rgb) {
    RgbImage image;
    image.widthPx = width;
    image.heightPx = height;
    image.pixels = rgb;
    return PngEncoder::Encode(image);
}

std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Must be set before jpeg_create_compress, which already reports through it. The standard
    // handler ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Given a null pointer, libjpeg allocates the output itself. The pointer and size are final
    // only after jpeg_finish_compress, and the caller must free the memory.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = unsigned(width);
    info.image_height = unsigned(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set, since the defaults depend on it.
    jpeg_set_defaults(&info);
    // Even at quality 100 JPEG loses a little, so decoded pixels may differ slightly from rgb.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // At width 4, row 2 starts at byte 24; rgb must hold width × height × 3 bytes. The cast
        // only satisfies libjpeg's non-const row type.
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace ImportFixtures
