/*
 * Converts the page setup to and from its file image and computes the rectangles that printing
 * draws into. Loading sets the defaults, reads the file and passes it to ParsePrintSettings, which
 * walks the two printer blocks with a BlockReader and copies nothing until both have passed.
 * Saving builds the image in a static buffer and writes it out. Load and save share
 * g_printSettings, while the geometry functions at the end depend on their arguments alone.
 */
#include "chart/PrintSettings.h"

#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstring>

PrintSettings g_printSettings = {};

namespace {

// Offsets in the 32-bit record: the handles, hooks and template fields
// are addresses of the process that saved it and are written as zeros.
constexpr size_t kRecordStructSize = 0;
constexpr size_t kRecordFlags = 16;
constexpr size_t kRecordPaperSize = 20;
constexpr size_t kRecordMinimumMargins = 28;
constexpr size_t kRecordMargins = 44;
// DEVNAMES: three u16 offsets (driver, device, port) and the default flag.
constexpr uint32_t kDevNamesHeaderBytes = 8;
constexpr size_t kDevModeSizeField = 36;
constexpr size_t kDevModeDriverExtraField = 38;

uint32_t GetU32(const uint8_t* bytes)
{
    // Each byte is widened to unsigned before its shift; a top byte of 128 or more would otherwise
    // be shifted into the sign bit of an int.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
uint16_t GetU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
int32_t GetI32(const uint8_t* bytes) { return static_cast<int32_t>(GetU32(bytes)); }

void PutU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutI32(uint8_t* bytes, int32_t value) { PutU32(bytes, static_cast<uint32_t>(value)); }

PrintMargins GetMargins(const uint8_t* bytes)
{
    return {GetI32(bytes), GetI32(bytes + 4), GetI32(bytes + 8), GetI32(bytes + 12)};
}
void PutMargins(uint8_t* bytes, const PrintMargins& margins)
{
    PutI32(bytes, margins.left);
    PutI32(bytes + 4, margins.top);
    PutI32(bytes + 8, margins.right);
    PutI32(bytes + 12, margins.bottom);
}

// Rounds up to a multiple of 4: 105 becomes 108, and 108 stays as it is.
size_t PaddedTo4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

// Each of the three names must start inside the block, after the offsets,
// and end with a zero inside it.
bool IsSoundDevNames(const uint8_t* block, uint32_t size)
{
    if (size < kDevNamesHeaderBytes) return false;
    for (int name = 0; name < 3; ++name) {
        const uint32_t offset = GetU16(block + 2 * name);
        // This test comes before the search below, so size - offset there is at least 1 and can't
        // wrap.
        if (offset < kDevNamesHeaderBytes || offset >= size) return false;
        if (!memchr(block + offset, 0, size - offset)) return false;
    }
    return true;
}

bool IsSoundDevMode(const uint8_t* block, uint32_t size)
{
    if (size < kDevModeMinimumBytes) return false;
    const uint32_t fixed = GetU16(block + kDevModeSizeField);
    const uint32_t extra = GetU16(block + kDevModeDriverExtraField);
    // Both lengths come from 16-bit fields, so their 32-bit sum can't overflow. The block may be
    // longer than the sum, but not shorter.
    return fixed >= kDevModeMinimumBytes && fixed + extra <= size;
}

// The read position in the file image.
struct BlockReader {
    const uint8_t* image;
    size_t size;
    // Must not exceed size: the remaining length is found by an unsigned subtraction that would
    // otherwise wrap to a huge number.
    size_t offset;
};

bool ReadBlockSize(BlockReader* reader, uint32_t* blockSize)
{
    if (reader->size - reader->offset < 4) return false;
    *blockSize = GetU32(reader->image + reader->offset);
    // The position moves only on success and then stands on the first byte of the block.
    reader->offset += 4;
    return true;
}

}  // namespace

void ResetPrintSettings(PrintSettings* settings)
{
    settings->flags = kPageSetupDefaultFlags;
    settings->paperWidth = settings->paperHeight = 0;
    settings->minimumMargins = {0, 0, 0, 0};
    settings->margins = {3000, 2500, 3000, 2500};
    // The block bytes themselves stay as they were; a size of 0 is what marks them as absent.
    settings->devNamesSize = settings->devModeSize = 0;
}

PrintSettingsOutcome ParsePrintSettings(const uint8_t* image, size_t size, PrintSettings* settings)
{
    // Defaults go in first, so every early return below leaves a complete, usable set of settings.
    ResetPrintSettings(settings);
    // The size is tested before GetU32 reads from the image. The shortest image that passes has 88
    // bytes, though it then fails as Truncated for want of a block size.
    if (!image || size < 4 + kPageSetupRecordBytes || GetU32(image) != kPageSetupRecordBytes)
        return PrintSettingsOutcome::WrongRecordLength;
    BlockReader reader = {image, size, 4 + kPageSetupRecordBytes};

    uint32_t namesSize = 0;
    if (!ReadBlockSize(&reader, &namesSize)) return PrintSettingsOutcome::Truncated;
    const uint8_t* names = image + reader.offset;
    // The length tests stand before IsSoundDevNames, which relies on namesSize bytes being
    // readable. The limit of kMaxDevNamesBytes also keeps the later memcpy inside the settings'
    // array.
    if (namesSize > size - reader.offset || namesSize > kMaxDevNamesBytes ||
        (namesSize > 0 && !IsSoundDevNames(names, namesSize)))
        return PrintSettingsOutcome::BadDevNames;
    // With 13 bytes of names the block starts at 92 and ends at 105, so the next size is read at
    // 108. Without names the position stays at 92.
    reader.offset = PaddedTo4(reader.offset + namesSize);
    // Padding can carry the position past the end of the image; ReadBlockSize must not be called
    // in that state.
    if (reader.offset > size) return PrintSettingsOutcome::Truncated;

    uint32_t modeSize = 0;
    if (!ReadBlockSize(&reader, &modeSize)) return PrintSettingsOutcome::Truncated;
    const uint8_t* mode = image + reader.offset;
    // Same order as for the names: length first, contents second. Padding after this last block is
    // not required, and bytes beyond it are ignored.
    if (modeSize > size - reader.offset || modeSize > kMaxDevModeBytes ||
        (modeSize > 0 && !IsSoundDevMode(mode, modeSize)))
        return PrintSettingsOutcome::BadDevMode;

    // Only the paper size and the margins of the record are taken: the rest
    // is the saving process's addresses.
    const uint8_t* record = image + 4;
    // From here on nothing can fail. Flags and minimum margins keep their defaults, and a paper
    // size of zero or less is accepted because PrintableRect treats it as unknown.
    settings->paperWidth = GetI32(record + kRecordPaperSize);
    settings->paperHeight = GetI32(record + kRecordPaperSize + 4);
    settings->margins = GetMargins(record + kRecordMargins);
    memcpy(settings->devNames, names, namesSize);
    settings->devNamesSize = namesSize;
    memcpy(settings->devMode, mode, modeSize);
    settings->devModeSize = modeSize;
    return PrintSettingsOutcome::Loaded;
}

size_t BuildPrintSettingsImage(const PrintSettings& settings, uint8_t* out, size_t outRoom)
{
    // Checked before the sums and copies below, since the sizes also say how much is read from the
    // fixed arrays.
    if (settings.devNamesSize > kMaxDevNamesBytes || settings.devModeSize > kMaxDevModeBytes) return 0;
    // With 13 bytes of names and 220 of mode, namesEnd is 92 + 13 = 105, padded to 108, and the
    // total is 108 + 4 + 220 = 332. With both blocks empty the total is 96.
    const size_t namesEnd = PaddedTo4(4 + kPageSetupRecordBytes + 4 + settings.devNamesSize);
    const size_t total = PaddedTo4(namesEnd + 4 + settings.devModeSize);
    if (total > outRoom) return 0;
    // Supplies the zeros for the padding and for the record fields that are not written below.
    memset(out, 0, total);
    PutU32(out, kPageSetupRecordBytes);
    uint8_t* record = out + 4;
    PutU32(record + kRecordStructSize, kPageSetupRecordBytes);
    PutU32(record + kRecordFlags, settings.flags);
    PutI32(record + kRecordPaperSize, settings.paperWidth);
    PutI32(record + kRecordPaperSize + 4, settings.paperHeight);
    PutMargins(record + kRecordMinimumMargins, settings.minimumMargins);
    PutMargins(record + kRecordMargins, settings.margins);
    uint8_t* names = out + 4 + kPageSetupRecordBytes;
    PutU32(names, settings.devNamesSize);
    memcpy(names + 4, settings.devNames, settings.devNamesSize);
    PutU32(out + namesEnd, settings.devModeSize);
    memcpy(out + namesEnd + 4, settings.devMode, settings.devModeSize);
    return total;
}

PrintSettingsOutcome LoadPrintSettingsFile()
{
    // Done before the file is touched, so a missing file leaves the defaults as well.
    ResetPrintSettings(&g_printSettings);
    MakeDataRootCurrent();
    int64_t size = 0;
    char* image = LoadWholeFile(kPrintSettingsFile, &size, true);
    if (!image) return PrintSettingsOutcome::Missing;
    const PrintSettingsOutcome outcome =
        ParsePrintSettings(reinterpret_cast<const uint8_t*>(image), static_cast<size_t>(size), &g_printSettings);
    // The parser has copied what it keeps, so no pointer into the image outlives this.
    FreeWholeFile(image);
    return outcome;
}

void LoadPrintSettings() { LoadPrintSettingsFile(); }

int32_t SavePrintSettings()
{
    // Some 70 KB, kept off the stack. Calls share the buffer and so must not overlap.
    static uint8_t image[kMaxPrintSettingsImageBytes];
    const size_t size = BuildPrintSettingsImage(g_printSettings, image, sizeof image);
    if (size == 0) return kFileTooLarge;
    MakeDataRootCurrent();
    // Through a temporary file: a failed write keeps the previous settings.
    return WriteWholeFile(kPrintSettingsFile, image, static_cast<int64_t>(size));
}

PrintRect FitPictureInto(int32_t pictureWidth, int32_t pictureHeight, const PrintRect& target)
{
    // Widened first, because the distance between two 32-bit coordinates may not fit in 32 bits.
    const int64_t targetWidth = static_cast<int64_t>(target.right) - target.left;
    const int64_t targetHeight = static_cast<int64_t>(target.bottom) - target.top;
    // An empty or inverted target has no room: an empty rectangle at its corner.
    if (targetWidth <= 0 || targetHeight <= 0) return {target.left, target.top, target.left, target.top};
    if (pictureWidth <= 0 || pictureHeight <= 0) return target;
    // Picture units per target pixel; the larger ratio decides, so the other side fits too. A 2000
    // x 1000 picture in a 400 x 400 target at 0, 0 gives max(5, 2.5) = 5, hence 400 x 200, centred
    // at 0, 100, 400, 300.
    const double scale = std::max(pictureWidth / static_cast<double>(targetWidth),
                                  pictureHeight / static_cast<double>(targetHeight));
    // The division can round upwards, and std::min keeps the result from growing past the target.
    const int64_t width = std::min(targetWidth, static_cast<int64_t>(pictureWidth / scale));
    const int64_t height = std::min(targetHeight, static_cast<int64_t>(pictureHeight / scale));
    const int64_t left = target.left + (targetWidth - width) / 2;
    const int64_t top = target.top + (targetHeight - height) / 2;
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
            static_cast<int32_t>(top + height)};
}

PrintRect PrintableRect(int32_t pageWidthPixels, int32_t pageHeightPixels, const PrintSettings& settings)
{
    const PrintRect page = {0, 0, std::max(pageWidthPixels, 0), std::max(pageHeightPixels, 0)};
    if (settings.paperWidth <= 0 || settings.paperHeight <= 0) return page;
    // Converts a margin to its share of the page in pixels: 2500 on paper 20000 wide and 4000
    // pixels across is 0.125 * 4000 = 500. The 64-bit result leaves room for margins far larger
    // than the paper, which the test below then turns away.
    const auto part = [](int32_t margin, int32_t paper, int32_t pixels) {
        return static_cast<int64_t>(static_cast<double>(margin) / paper * pixels);
    };
    const PrintMargins& m = settings.margins;
    const int64_t left = part(m.left, settings.paperWidth, page.right);
    const int64_t top = part(m.top, settings.paperHeight, page.bottom);
    // Right and bottom margins are measured inwards from the far edges, so a negative one shows up
    // as a value beyond the page.
    const int64_t right = page.right - part(m.right, settings.paperWidth, page.right);
    const int64_t bottom = page.bottom - part(m.bottom, settings.paperHeight, page.bottom);
    // Negative margins or margins wider than the paper leave no page to fit into.
    if (left < 0 || top < 0 || right > page.right || bottom > page.bottom || left >= right || top >= bottom) return page;
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
}
