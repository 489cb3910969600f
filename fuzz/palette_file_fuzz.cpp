// Fuzz target: a *.PAL file loaded in the palette dialog. The input is the
// file. A file of exactly 320 bytes replaces the whole palette with its 80
// little-endian entries; any other size is refused and leaves the palette
// as it was. A loaded palette is saved and loaded again unchanged.
#include "FuzzSupport.h"

#include "chart/Palette.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kUntouched = 0x00A5A5A5;
constexpr char kFileName[] = "fuzz.PAL";
constexpr char kCopyName[] = "copy.PAL";

uint32_t EntryOfFile(const uint8_t* data, int entry)
{
    const uint8_t* bytes = data + 4 * entry;
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void CheckSaveAndReload(const uint32_t (&palette)[kPaletteEntries])
{
    FUZZ_CHECK(WritePaletteFile(kCopyName, palette) == 0);
    FUZZ_CHECK(GetFileSizeByName(kCopyName) == kPaletteFileBytes);
    uint32_t again[kPaletteEntries] = {};
    FUZZ_CHECK(ReadPaletteFile(kCopyName, again).status == PaletteFileStatus::Loaded);
    FUZZ_CHECK(memcmp(again, palette, sizeof again) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile(kFileName, data, size);
    uint32_t palette[kPaletteEntries];
    for (uint32_t& entry : palette) entry = kUntouched;
    const PaletteFileResult result = ReadPaletteFile(kFileName, palette);
    if (size == static_cast<size_t>(kPaletteFileBytes)) {
        FUZZ_CHECK(result.status == PaletteFileStatus::Loaded);
        for (int entry = 0; entry < kPaletteEntries; ++entry) FUZZ_CHECK(palette[entry] == EntryOfFile(data, entry));
        CheckSaveAndReload(palette);
    } else {
        FUZZ_CHECK(result.status == PaletteFileStatus::NotPaletteFile);
        for (uint32_t entry : palette) FUZZ_CHECK(entry == kUntouched);
    }
    ReturnToFuzzStartFolder();
    return 0;
}
