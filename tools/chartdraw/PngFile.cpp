/*
 * Builds a whole PNG in memory and writes it in one go: the pixels become rows of RGB bytes, zlib
 * packs them, and PutChunk frames each part. The top byte of a pixel is dropped, so the picture
 * has no transparency. The file is opened only after packing succeeded, so an earlier failure
 * leaves an existing file as it was.
 */
#include "chartdraw/PngFile.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

// PNG stores numbers with the highest byte first: 1920 goes out as 00 07 80 after a leading 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    // The CRC starts here, after the length, which it must not cover. With empty data, as for
    // IEND, it covers the type alone.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePngFile(const char* path, const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    // Each row starts with filter type 0 (none), then R, G, B per pixel.
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            rows.push_back(static_cast<uint8_t>(pixel >> 16));
            rows.push_back(static_cast<uint8_t>(pixel >> 8));
            rows.push_back(static_cast<uint8_t>(pixel));
        }
    }
    // packedSize goes in as the room for the worst case and comes back as the bytes used, hence
    // the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter choice, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    FILE* out = fopen(path, "wb");
    if (!out) return false;
    const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that it runs even after a short write; buffered bytes may fail only
    // there, so its result counts too.
    return fclose(out) == 0 && written;
}
