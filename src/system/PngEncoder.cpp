/*
 * Turns an RgbImage into PNG bytes held in memory and only then passes them to WriteOutputFile, so
 * a failed encode never touches the target file. EncodeInto checks the image and runs EncodeRows,
 * where libpng calls back: OnWrite appends finished bytes to the caller's vector, and OnError
 * stores the message and jumps out. Encode and Write wrap the two quiet functions and log their
 * failure text. What one encode shares with its callbacks sits in an EncodeState on the stack.
 */
#include "system/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "system/Logger.h"
#include "system/OutputFile.h"

namespace {

const int CompressionLevel = 1;
const int RowFilter = PNG_FILTER_SUB;
// After the SUB filter a rendered frame is mostly runs of small differences:
// looking for runs alone costs about a third less time than a full search,
// for files about 2 % larger.
const int CompressionStrategy = Z_RLE;

// Where libpng's callbacks leave their results; plain data, as a longjmp skips destructors.
struct EncodeState {
    std::vector<uint8_t>* png;
    char error[160];
};

// libpng requires that an error handler not return; the jump lands at the setjmp in EncodeRows. A
// message longer than 159 characters is cut to leave room for the NUL.
void OnError(png_structp writer, png_const_charp message) {
    auto* state = static_cast<EncodeState*>(png_get_error_ptr(writer));
    std::snprintf(state->error, sizeof(state->error), "%s", message);
    png_longjmp(writer, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp writer, png_bytep data, png_size_t length) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(writer));
    state->png->insert(state->png->end(), data, data + length);
}

// The vector needs no flushing, but the callback must exist: given null, libpng falls back to a
// stdio flush and would take the EncodeState for a FILE.
void OnFlush(png_structp) {}

// No object with a destructor lives in this frame: libpng's errors longjmp out.
bool EncodeRows(const RgbImage& image, EncodeState& state) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!writer) {
        std::snprintf(state.error, sizeof(state.error), "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(writer);
    // setjmp gives 0 at first and nonzero after OnError jumps, so this branch serves both a failed
    // allocation and each later libpng error. Only the first needs a message here, as OnError has
    // already left its own.
    if (!info || setjmp(png_jmpbuf(writer))) {
        if (!info) std::snprintf(state.error, sizeof(state.error), "libpng could not start");
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &state, OnWrite, OnFlush);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(image.widthPx),
                 static_cast<png_uint_32>(image.heightPx), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer, CompressionLevel);
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, RowFilter);
    png_set_compression_strategy(writer, CompressionStrategy);
    png_write_info(writer, info);
    const size_t rowBytes = image.RowBytes();
    // Rows are packed without padding, so row y starts at y times RowBytes: 5760 bytes apart at a
    // width of 1920.
    for (int y = 0; y < image.heightPx; ++y)
        png_write_row(writer, image.pixels.data() + rowBytes * static_cast<size_t>(y));
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return true;
}

}  // namespace

namespace PngEncoder {

bool EncodeInto(const RgbImage& image, std::vector<uint8_t>& png, std::string& failure) {
    png.clear();
    if (!image.IsWellFormed()) {
        failure = "Cannot encode an image of " + std::to_string(image.widthPx) + " x " +
                  std::to_string(image.heightPx) + " with " + std::to_string(image.pixels.size()) +
                  " bytes";
        return false;
    }
    EncodeState state{&png, ""};
    if (EncodeRows(image, state)) return true;
    // OnWrite may have gathered part of a file before the error.
    png.clear();
    failure = std::string("Cannot encode the image: ") + state.error;
    return false;
}

std::vector<uint8_t> Encode(const RgbImage& image) {
    std::vector<uint8_t> png;
    std::string failure;
    if (!EncodeInto(image, png, failure)) LOG_ERROR("%s", failure.c_str());
    return png;
}

bool WriteFile(const RgbImage& image, const std::string& path, std::vector<uint8_t>& png,
               std::string& failure) {
    if (!EncodeInto(image, png, failure)) return false;
    return WriteOutputFile(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &failure);
}

bool Write(const RgbImage& image, const std::string& path) {
    std::vector<uint8_t> png;
    std::string failure;
    if (WriteFile(image, path, png, failure)) return true;
    LOG_ERROR("%s", failure.c_str());
    return false;
}

}  // namespace PngEncoder
