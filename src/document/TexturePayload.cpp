// JSONDeserializer::DeserializeTextureNode: the pixels of a "Texture" as base64 text.
#include "document/TexturePayload.h"

#include <algorithm>
#include <string>
#include <vector>

#include "render/EngineServices.h"
#include "document/Base64Decode.h"
#include "document/BytesPerTexel.h"
#include "document/DocumentEnums.h"
#include "document/JSONDeserializer.h"
#include "document/JSONReaders.h"
#include "render/GpuResourceManager.h"
#include "render/TextureFormat.h"
#include "system/Logger.h"

// Checks run from cheap to costly: the members, the side lengths, the byte count, the resource
// manager, and only then the pixel buffer and the decoding. The node is changed by the last step
// alone, so a Malformed or Rejected result leaves its value as it was.
PayloadResult JSONDeserializer::DeserializeTextureNode(const rapidjson::Value& element,
                                                       StaticValueNode<TextureType>& node) {
    int32_t width = 0;
    int32_t height = 0;
    std::string type;
    const rapidjson::Value* base64 = FindMember(element, "base64");
    if (!ReadInt(element, "width", width))
        return PayloadResult::Malformed("width", "a 32-bit integer");
    if (!ReadInt(element, "height", height))
        return PayloadResult::Malformed("height", "a 32-bit integer");
    if (!ReadString(element, "type", type)) return PayloadResult::Malformed("type", "a string");
    // The encoded text stays in the parsed document and is decoded from there, without a copy of
    // it in a string first.
    if (!base64 || !base64->IsString()) return PayloadResult::Malformed("base64", "a string");

    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Bounding both sides here also keeps the product below small. The last argument names the
    // member at fault; when both are out of range, that is width.
    if (width < 1 || height < 1 || width > MaxTextureSide || height > MaxTextureSide)
        return PayloadResult::Rejected("texture size " + size + " is outside 1 to " +
                                           std::to_string(MaxTextureSide) +
                                           " a side; the node has no texture",
                                       width < 1 || width > MaxTextureSide ? "width" : "height");
    int32_t format = TextureFormatNames.GetEnumFromString(type.c_str());
    // An unknown type still gets a texture: one without pixels.
    if (format < 0)
        LOG_ERROR("Unknown texture type: %s%s", type.c_str(),
                  PlaceLine(element, {FindMember(element, "type")}).c_str());
    // The cast makes the whole product 64-bit: 16384 x 16384 at 8 bytes a texel is 2^31, one more
    // than an int32_t holds. At 4 bytes it is 2^30, exactly the limit, and is accepted.
    const int64_t bytes = int64_t(width) * height * BytesPerTexel(format);
    if (bytes > MaxTextureBytes)
        return PayloadResult::Rejected("texture " + size + " " + type + " needs " +
                                           std::to_string(bytes) + " bytes, more than " +
                                           std::to_string(MaxTextureBytes) +
                                           "; the node has no texture",
                                       "width");
    GpuResourceManager* resources = EngineServices::gpuResources;
    // Tested before the buffer is allocated, as the pixels would have nowhere to go.
    if (!resources)
        return PayloadResult::Rejected("no GPU resource manager; the node has no texture");

    // A payload shorter than the texture leaves zeros; a longer one is cut.
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes), 0);
    const std::string decoded =
        Base64Decode(std::string_view(base64->GetString(), base64->GetStringLength()));
    // Copies the smaller of the two sizes. If the texture needs 16 bytes, 10 decoded bytes leave
    // the last 6 zero, and of 20 the last 4 are dropped.
    std::copy_n(decoded.begin(), std::min(decoded.size(), pixels.size()), pixels.begin());

    // A new texture always differs from the current value; the old one is not freed.
    const TextureFormat known =
        IsTextureFormat(format) ? static_cast<TextureFormat>(format) : NoTextureFormat;
    // The format number is cast to the enum only if IsTextureFormat accepts it; otherwise the
    // texture is created with NoTextureFormat. The pixels are moved out, so the buffer must not be
    // used after this call.
    node.SetValue(resources->CreateTextureFromData(width, height, known, std::move(pixels)));
    return PayloadResult::Loaded();
}
