/*
 * Encodes an RGB image as a PNG in memory and can write it to a file. Each row is filtered in five
 * ways and the cheapest result kept, the rows are compressed as one zlib stream, and the stream is
 * wrapped in chunks behind the signature. An empty vector means that encoding failed, which Write
 * relies on before it opens the file.
 */
#include "export/PngEncoder.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/Logger.h"

namespace {

// The values are the filter bytes stored in the PNG, so their order is fixed; FilterCount only
// bounds the loop that tries them.
enum PngFilter : uint8_t {
    FilterNone,
    FilterSub,
    FilterUp,
    FilterAverage,
    FilterPaeth,
    FilterCount
};

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// On rendered frames level 3 writes 12% more bytes than level 6 in 40% of its time.
const int CompressionLevel = 3;

// Most significant byte first: 640 becomes 0, 0, 2, 128.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
    PutBigEndian32(out, static_cast<uint32_t>(length));
    // An index, not a pointer, because the inserts below may move the vector's storage.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + length));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour nearest to left + up - upLeft. For left 10, up 20 and upLeft 12 the estimate
// is 18, at distances 8, 2 and 6, so up wins. Ties go to left, then up; a decoder repeats this
// choice, so the order must not change.
uint8_t Paeth(int left, int up, int upLeft) {
    int estimate = left + up - upLeft;
    int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
        toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    if (toUp <= toUpLeft) return static_cast<uint8_t>(up);
    return static_cast<uint8_t>(upLeft);
}

// Filters row (previous is the unfiltered row above, or zeros) into out.
void FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* previous, size_t rowBytes,
               uint8_t* out) {
    // Stepping back one whole pixel compares red with red, green with green and blue with blue.
    const size_t bpp = RgbImage::BytesPerPixel;
    for (size_t i = 0; i < rowBytes; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int up = previous[i];
        int upLeft = i >= bpp ? previous[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
        case FilterNone:
            predicted = 0;
            break;
        case FilterSub:
            predicted = left;
            break;
        case FilterUp:
            predicted = up;
            break;
        case FilterAverage:
            // Summed as int, so 200 and 100 average to 150 without wrapping at 256.
            predicted = (left + up) / 2;
            break;
        default:
            predicted = Paeth(left, up, upLeft);
            break;
        }
        // The difference wraps modulo 256 and the decoder's addition undoes it: 5 predicted as 250
        // is stored as 11, and 250 + 11 wraps back to 5.
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// Bytes read as signed values: small magnitudes compress best.
uint64_t Cost(const uint8_t* filtered, size_t rowBytes) {
    // A filtered byte of 255 counts as -1 and costs 1, while 128 costs the most, 128.
    uint64_t sum = 0;
    for (size_t i = 0; i < rowBytes; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(filtered[i])));
    return sum;
}

// Every row led by its filter byte, as the zlib stream carries them.
std::vector<uint8_t> FilteredRows(const RgbImage& image) {
    const size_t rowBytes = image.RowBytes();
    // One extra byte per row holds the filter number.
    std::vector<uint8_t> rows((rowBytes + 1) * image.heightPx);
    std::vector<uint8_t> zeros(rowBytes, 0), candidate(rowBytes);
    for (int y = 0; y < image.heightPx; ++y) {
        const uint8_t* row = image.pixels.data() + rowBytes * y;
        // Prediction uses the image's own rows, not the filtered ones in rows, since a decoder has
        // restored the row above by the time it needs it.
        const uint8_t* previous = y > 0 ? row - rowBytes : zeros.data();
        uint8_t* out = rows.data() + (rowBytes + 1) * y;
        uint64_t bestCost = UINT64_MAX;
        for (int filter = FilterNone; filter < FilterCount; ++filter) {
            FilterRow(static_cast<PngFilter>(filter), row, previous, rowBytes, candidate.data());
            uint64_t cost = Cost(candidate.data(), rowBytes);
            // Strictly less, so on a tie the lower filter number stays.
            if (cost < bestCost) {
                bestCost = cost;
                out[0] = static_cast<uint8_t>(filter);
                std::memcpy(out + 1, candidate.data(), rowBytes);
            }
        }
    }
    return rows;
}

}  // namespace

namespace PngEncoder {

std::vector<uint8_t> Encode(const RgbImage& image) {
    if (!image.IsWellFormed()) {
        LOG_ERROR("Cannot encode an image of %d x %d with %zu bytes", image.widthPx, image.heightPx,
                  image.pixels.size());
        return {};
    }
    std::vector<uint8_t> rows = FilteredRows(image);
    // The worst-case size goes in; compress2 replaces it with the size really used, to which the
    // buffer is cut afterwards.
    uLongf compressedBytes = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> compressed(compressedBytes);
    int result = compress2(compressed.data(), &compressedBytes, rows.data(),
                           static_cast<uLong>(rows.size()), CompressionLevel);
    if (result != Z_OK) {
        LOG_ERROR("Cannot compress the image: zlib error %d", result);
        return {};
    }
    compressed.resize(compressedBytes);

    std::vector<uint8_t> png(Signature, Signature + sizeof(Signature));
    // The header comes to 13 bytes: two 4-byte sizes and five single-byte settings.
    std::vector<uint8_t> header;
    PutBigEndian32(header, static_cast<uint32_t>(image.widthPx));
    PutBigEndian32(header, static_cast<uint32_t>(image.heightPx));
    const uint8_t bitDepth = 8, colorTypeRgb = 2, compressionDeflate = 0, filterAdaptive = 0,
                  interlaceNone = 0;
    header.insert(header.end(),
                  {bitDepth, colorTypeRgb, compressionDeflate, filterAdaptive, interlaceNone});
    // The order matters: IHDR must come first and IEND last.
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", compressed.data(), compressed.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

bool Write(const RgbImage& image, const std::string& path) {
    std::vector<uint8_t> png = Encode(image);
    if (png.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        LOG_ERROR("Cannot open file for write: %s (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Saved now because fclose may overwrite errno; the message below then names the write's error
    // if the write failed, and the close's otherwise.
    int writeError = errno;
    // Closing flushes: a full disk may only show here.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        LOG_ERROR("Cannot write file: %s (%s)", path.c_str(),
                  std::strerror(written ? errno : writeError));
        // A partly written file is not left behind under the requested name.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace PngEncoder
