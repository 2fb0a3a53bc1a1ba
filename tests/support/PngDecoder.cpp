/*
 * Turns PNG bytes into RGB rows in three stages: a walk over the chunks that checks CRCs and
 * gathers compressed data, one zlib inflation, and the undoing of the row filters. Decode takes
 * the size from the header chunk into the image, and the later stages size their buffers from it.
 * The first problem ends the work with a text in failure, by which time image may be partly
 * filled.
 */
#include "support/PngDecoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t BigEndian32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up, an order that must
// match the encoder's. With left 10, up 20 and upLeft 12 the estimate is 18, the distances are 8,
// 2 and 6, and up is returned.
int Paeth(int left, int up, int upLeft) {
    int estimate = left + up - upLeft;
    int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
        toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

bool Unfilter(const std::vector<uint8_t>& rows, RgbImage& image, std::string& failure) {
    const size_t rowBytes = image.RowBytes(), bpp = RgbImage::BytesPerPixel;
    // Every row is preceded by its filter byte, so 2 rows of 6 bytes must come as 14. The loop
    // below indexes rows without further checks and relies on this.
    if (rows.size() != (rowBytes + 1) * image.heightPx) {
        failure = "image data of " + std::to_string(rows.size()) + " bytes";
        return false;
    }
    image.pixels.assign(rowBytes * image.heightPx, 0);
    std::vector<uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < image.heightPx; ++y) {
        const uint8_t* in = rows.data() + (rowBytes + 1) * y;
        uint8_t* row = image.pixels.data() + rowBytes * y;
        // The first row has no row above it and is predicted from zeros.
        const uint8_t* previous = y > 0 ? row - rowBytes : zeros.data();
        uint8_t filter = *in++;
        if (filter > 4) {
            failure = "row " + std::to_string(y) + " has filter " + std::to_string(filter);
            return false;
        }
        // Predictions use restored bytes, not filtered ones, so rows must be done from the top and
        // bytes from the left.
        for (size_t i = 0; i < rowBytes; ++i) {
            int left = i >= bpp ? row[i - bpp] : 0, up = previous[i];
            int upLeft = i >= bpp ? previous[i - bpp] : 0;
            int predicted = filter == 0   ? 0
                            : filter == 1 ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                                          : Paeth(left, up, upLeft);
            // The cast keeps the sum modulo 256, as the filters require: 200 + 100 gives 44.
            row[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace

namespace PngDecoder {

bool Decode(const std::vector<uint8_t>& bytes, RgbImage& image, std::string& failure) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), Signature, 8) != 0) {
        failure = "no PNG signature";
        return false;
    }
    std::vector<uint8_t> compressed;
    bool haveHeader = false, ended = false;
    size_t at = 8;
    while (!ended) {
        // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. This check also
        // keeps the subtraction below from wrapping round.
        if (at + 12 > bytes.size()) {
            failure = "file ends inside a chunk";
            return false;
        }
        uint32_t length = BigEndian32(&bytes[at]);
        if (length > bytes.size() - at - 12) {
            failure = "chunk longer than the file";
            return false;
        }
        const uint8_t* type = &bytes[at + 4];
        const uint8_t* data = type + 4;
        // The CRC covers the type and the data but not the length field.
        uint32_t crc = static_cast<uint32_t>(crc32(0L, type, length + 4));
        if (crc != BigEndian32(data + length)) {
            failure = "bad CRC in chunk " + std::string(reinterpret_cast<const char*>(type), 4);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            // The length is tested first, so the bytes up to data[12] are known to belong to this
            // chunk.
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] || data[11] || data[12]) {
                failure = "not an 8-bit RGB image without interlace";
                return false;
            }
            image.widthPx = static_cast<int>(BigEndian32(data));
            image.heightPx = static_cast<int>(BigEndian32(data + 4));
            haveHeader = true;
        } else if (name == "IDAT") {
            // The compressed stream may be split over several chunks at any byte, so the pieces
            // are joined before inflation.
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!haveHeader || image.widthPx <= 0 || image.heightPx <= 0) {
        failure = "no usable IHDR chunk";
        return false;
    }
    std::vector<uint8_t> rows((image.RowBytes() + 1) * image.heightPx);
    uLongf rowsBytes = static_cast<uLongf>(rows.size());
    int result = uncompress(rows.data(), &rowsBytes, compressed.data(),
                            static_cast<uLong>(compressed.size()));
    if (result != Z_OK) {
        failure = "zlib error " + std::to_string(result);
        return false;
    }
    // uncompress has put the number of bytes really written into rowsBytes. Shrinking to it lets
    // Unfilter notice an image that is too short; one that is too long has already failed as a
    // zlib error.
    rows.resize(rowsBytes);
    return Unfilter(rows, image, failure);
}

bool ReadFile(const std::string& path, RgbImage& image, std::string& failure) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        failure = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    return Decode(bytes, image, failure);
}

}  // namespace PngDecoder
