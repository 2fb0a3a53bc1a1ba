/*
 * Recognises a picture by its leading bytes and decodes it through libpng's simplified interface
 * or libjpeg. Both decoders read the header, put the size to SizeProblem, and only then allocate
 * the pixels and fill them from the bottom row up. libpng reports errors by return value; libjpeg
 * reports fatal ones through a callback, which jumps back into DecodeJpegInto so that DecodeJpeg
 * can release the decoder either way.
 */
#include "import/PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "document/BytesPerTexel.h"
#include "document/TexturePayload.h"
#include "render/TextureFormat.h"

namespace {

// The loader's own limits for an "RGBA8" texture of this size; empty when it fits.
std::string SizeProblem(int64_t width, int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1 || width > MaxTextureSide || height > MaxTextureSide)
        return "a picture of " + size + " texels is outside the 1 to " +
               std::to_string(MaxTextureSide) + " texels a side a texture may have";
    // The sides are already limited here, and the product is taken in 64 bits, so a large header
    // cannot wrap it into a small number.
    const int64_t bytes = width * height * BytesPerTexel(RGBA8);
    if (bytes > MaxTextureBytes)
        return "a picture of " + size + " texels needs " + std::to_string(bytes) +
               " bytes, more than the " + std::to_string(MaxTextureBytes) + " a texture may have";
    return {};
}

bool DecodePng(const uint8_t* bytes, size_t size, Picture& picture, std::string& problem) {
    png_image image;
    // libpng requires the structure to be zeroed and the version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        problem = std::string("a broken PNG file (") + image.message + ")";
        return false;
    }
    problem = SizeProblem(image.width, image.height);
    if (!problem.empty()) {
        // Giving up between begin and finish leaves libpng's read state allocated, so it has to be
        // freed by hand.
        png_image_free(&image);
        return false;
    }
    // Makes libpng convert grey, palette and 16-bit pictures to 8-bit texels with alpha. It comes
    // before the size and stride macros because they depend on the format.
    image.format = PNG_FORMAT_BGRA;
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    picture.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    // A negative stride writes the rows bottom first.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), stride, nullptr)) {
        problem = std::string("a broken PNG file (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

// The manager must stay the first member: libjpeg keeps a pointer to it, and LeaveJpeg casts that
// pointer back to the whole structure.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's error_exit must not return. The message is formatted first, while the decoder's state
// is still there to describe the error.
void LeaveJpeg(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces the default that prints to stderr. Warnings do not stop the decoding.
void QuietJpeg(j_common_ptr, int) {}

// Everything the jump may skip lives outside this function, so no destructor is lost.
bool DecodeJpegInto(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* bytes,
                    size_t size, Picture& picture, std::string& problem) {
    // Set before the first libjpeg call, as any of them may jump. It gives 0 when first passed and
    // 1 after LeaveJpeg.
    if (setjmp(errors.jump)) {
        problem = std::string("a broken JPEG file (") + errors.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    problem = SizeProblem(info.image_width, info.image_height);
    if (!problem.empty()) return false;
    // Must come after the header is read, which sets a default colour space, and before
    // decompression starts. The fourth byte is filled as opaque alpha.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int32_t>(info.output_width);
    picture.height = static_cast<int32_t>(info.output_height);
    const size_t rowBytes = size_t(picture.width) * 4;
    picture.pixels.assign(rowBytes * size_t(picture.height), 0);
    // libjpeg advances output_scanline itself. With a height of 3, scanline 0 goes to row 2 and
    // scanline 2 to row 0.
    while (info.output_scanline < info.output_height) {
        // Bottom row first: the file's first row goes last.
        JSAMPROW row =
            picture.pixels.data() + rowBytes * (size_t(picture.height) - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, Picture& picture, std::string& problem) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    // Zeroed so that destroying info is harmless even if creating it failed.
    std::memset(&info, 0, sizeof info);
    std::memset(&errors, 0, sizeof errors);
    // Fills in the default handlers, so the two replacements have to follow it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveJpeg;
    errors.manager.emit_message = QuietJpeg;
    const bool decoded = DecodeJpegInto(info, errors, bytes, size, picture, problem);
    jpeg_destroy_decompress(&info);
    return decoded;
}

}  // namespace

namespace PictureDecoder {

bool IsPng(const uint8_t* bytes, size_t size) { return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0; }

bool IsJpeg(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool Decode(const uint8_t* bytes, size_t size, Picture& picture, std::string& problem) {
    // Clears what an earlier picture left; after a failure the contents may be partial and only
    // the return value counts.
    picture = Picture();
    if (IsPng(bytes, size)) return DecodePng(bytes, size, picture, problem);
    if (IsJpeg(bytes, size)) return DecodeJpeg(bytes, size, picture, problem);
    problem = "neither a PNG nor a JPEG file";
    return false;
}

}  // namespace PictureDecoder
