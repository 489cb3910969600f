/*
 * Reads and writes the sheet file and the default widths file. The byte size alone tells which
 * form a sheet file has. A load copies or widens the bytes into a scratch block, checks it,
 * repairs it and only then replaces the caller's sheet. The check must come before the repair,
 * which normalises flags and ends the path and would hide the damage.
 */
#include "app/SheetImage.h"

#include "app/StockSheetTexts.h"
#include "stockdb/CsvText.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/RecordChecks.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Where an older form keeps its flags and its 16-bit codes.
struct OldSheetForm {
    // The sizes add up as 600 bytes of head, one flag byte and two code bytes for each slot, and
    // 108 bytes of run-time values: 600 + 4000 + 8000 + 108 = 12,708, and 15,708 with 5000 slots.
    int64_t bytes;
    int32_t rowSlots;
    size_t codesOffset;
};
constexpr OldSheetForm kOldForms[] = {
    {kSheetFile4000Bytes, kSheetOldRowSlots, kSheetHeadBytes + kSheetOldRowSlots},
    {kSheetFile5000Bytes, kSheetRowSlots, kSheetHeadBytes + kSheetRowSlots},
};

const OldSheetForm* FindOldForm(int64_t size)
{
    for (const OldSheetForm& form : kOldForms)
        if (form.bytes == size) return &form;
    return nullptr;
}

void ResetRunTimeValues(StockSheet* sheet)
{
    sheet->anchorRow = -1;
    sheet->updateRect = {};
    sheet->editWindow = 0;
    sheet->editPrevProc = 0;
    sheet->editShown = 0;
    memset(sheet->reserved, 0, sizeof sheet->reserved);
}

// Needs the head already copied and its row count checked, since that count bounds the loop. The
// smaller form fills just the first 4000 flags; the rest stay 0 from the caller's memset.
void ReadOldCodes(const uint8_t* bytes, const OldSheetForm& form, StockSheet* out)
{
    memcpy(out->selected, bytes + kSheetHeadBytes, static_cast<size_t>(form.rowSlots));
    for (int32_t i = 0; i < out->rowCount; ++i) {
        int16_t number;
        // Copied bytewise because the file buffer promises no alignment for 16-bit reads. The
        // plain number is stored as it is, and RepairSheet turns it into a packed code later.
        memcpy(&number, bytes + form.codesOffset + 2 * static_cast<size_t>(i), sizeof number);
        out->codes[i] = static_cast<PackedStockCode>(static_cast<int32_t>(number));
    }
}

// The fields a file may not hold: flags other than 0 and 1, a path that
// does not end within its field, a row flag other than 0 and 1 or a row
// whose code (converted from an old number when the first one is one) is
// not four code characters.
bool HasValidRows(const StockSheet& sheet)
{
    if (!IsStoredFlag(sheet.modified) || !IsStoredFlag(sheet.hasPath)) return false;
    if (!IsTerminatedText(sheet.path, sizeof sheet.path)) return false;
    // The first row decides for the whole sheet. RepairSheet makes the same test, and the two must
    // stay alike, or codes would be checked in one form and kept in another.
    const bool numericCodes = sheet.rowCount > 0 && IsOldNumericCode(sheet.codes[0]);
    for (int32_t i = 0; i < sheet.rowCount; ++i) {
        const PackedStockCode code = numericCodes ? NumberToStockCode(sheet.codes[i]) : sheet.codes[i];
        if (sheet.selected[i] > 1 || !IsStoredStockCode(code)) return false;
    }
    return true;
}

// What the grid measures or the window sets again is put right here.
void RepairSheet(int32_t measuredRowHeight, StockSheet* sheet)
{
    if (sheet->rowHeight < 1 || sheet->rowHeight > kSheetMaxRowHeight) sheet->rowHeight = measuredRowHeight;
    for (int32_t& width : sheet->columnWidths) width = SaneColumnWidth(width);
    // Summed after the widths are repaired, so it replaces the file's own figure and matches the
    // columns shown.
    sheet->scrollWidth = SumScrolledWidths(*sheet);
    sheet->path[kSheetPathBytes - 1] = 0;
    sheet->hasPath = sheet->hasPath ? 1 : 0;
    for (int32_t i = 0; i < kSheetRowSlots; ++i)
        sheet->selected[i] = i < sheet->rowCount && sheet->selected[i] ? 1 : 0;
    for (int32_t i = sheet->rowCount; i < kSheetRowSlots; ++i) sheet->codes[i] = 0;
    if (sheet->rowCount > 0 && IsOldNumericCode(sheet->codes[0]))
        for (int32_t i = 0; i < sheet->rowCount; ++i) sheet->codes[i] = NumberToStockCode(sheet->codes[i]);
    ResetRunTimeValues(sheet);
}

}  // namespace

void InitSheetBlock(StockSheet* sheet)
{
    // Zeroing leaves no rows, no path and nothing modified. With 35 value columns of 64 the scroll
    // width becomes 2240.
    memset(sheet, 0, sizeof *sheet);
    sheet->anchorRow = -1;
    for (int32_t& width : sheet->columnWidths) width = kSheetDefaultWidth;
    sheet->scrollWidth = SumScrolledWidths(*sheet);
}

int32_t SumScrolledWidths(const StockSheet& sheet)
{
    int32_t sum = 0;
    for (int c = kSheetFirstValueColumn; c < kSheetColumns; ++c) sum += sheet.columnWidths[c];
    return sum;
}

int32_t SaneColumnWidth(int32_t width)
{
    // An unusable width is replaced, not moved to the nearest limit: 300 becomes 64, not 256.
    return width >= kSheetMinWidth && width <= kSheetMaxWidth ? width : kSheetDefaultWidth;
}

SheetImageCheck ParseSheetImage(const void* bytes, int64_t size, int32_t measuredRowHeight, StockSheet* out)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const OldSheetForm* old = FindOldForm(size);
    // Comes before any read, because only a known size guarantees that the offsets used below lie
    // within the bytes.
    if (size != kSheetFileBytes && !old) return SheetImageCheck::UnknownSize;
    int32_t rowCount;
    memcpy(&rowCount, data + offsetof(StockSheet, rowCount), sizeof rowCount);
    // The 4000-slot form may be full, with 4000 rows; both 5000-slot forms stop at 4999.
    const int32_t room = old && old->rowSlots < kSheetRowSlots ? old->rowSlots : kSheetMaxRows;
    if (rowCount < 0 || rowCount > room) return SheetImageCheck::Damaged;
    // Widened and checked beside out, which only a sound file replaces.
    auto scratch = std::make_unique<StockSheet>();
    if (old) {
        memset(scratch.get(), 0, sizeof *scratch);
        memcpy(scratch.get(), data, kSheetHeadBytes);
        ReadOldCodes(data, *old, scratch.get());
    } else {
        memcpy(scratch.get(), data, sizeof *scratch);
    }
    if (!HasValidRows(*scratch)) return SheetImageCheck::Damaged;
    RepairSheet(measuredRowHeight, scratch.get());
    // An older form must be saved again in the current one.
    scratch->modified = old ? 1 : 0;
    *out = *scratch;
    return old ? SheetImageCheck::Converted : SheetImageCheck::Current;
}

bool IsSheetFileSize(int64_t size)
{
    return size == kSheetFileBytes || FindOldForm(size) != nullptr;
}

bool IsSheetFile(const char* path) { return IsSheetFileSize(GetFileSizeByName(path)); }

SheetLoadOutcome LoadSheetFile(const char* path, int32_t measuredRowHeight, StockSheet* sheet)
{
    if (!IsSheetFile(path)) return SheetLoadOutcome::TooOld;
    int64_t size = 0;
    char* bytes = LoadWholeFile(path, &size, true);
    if (!bytes) return SheetLoadOutcome::ReadError;
    static StockSheet scratch;   // the user-interface thread's only
    const SheetImageCheck check = ParseSheetImage(bytes, size, measuredRowHeight, &scratch);
    FreeWholeFile(bytes);
    // The size is judged again here because the file may have changed between the first check and
    // the read.
    if (check == SheetImageCheck::UnknownSize) return SheetLoadOutcome::TooOld;
    if (check == SheetImageCheck::Damaged) return SheetLoadOutcome::Damaged;
    // Done after parsing, which brought in the path stored in the file; the sheet must carry the
    // path it was opened by. A path too long for the field ends the load as a read error.
    if (!SetSheetPath(&scratch, path)) return SheetLoadOutcome::ReadError;
    *sheet = scratch;
    return check == SheetImageCheck::Current ? SheetLoadOutcome::Loaded : SheetLoadOutcome::Converted;
}

DefaultWidthsCheck CheckDefaultWidths(const void* bytes, int64_t size)
{
    if (size != kSheetWidthsFileBytes) return DefaultWidthsCheck::WrongSize;
    int32_t read[kSheetWidthSlots];
    memcpy(read, bytes, sizeof read);
    // All 64 slots are checked, including those beyond the 37 shown columns.
    for (int32_t width : read)
        if (SaneColumnWidth(width) != width) return DefaultWidthsCheck::Damaged;
    return DefaultWidthsCheck::Valid;
}

bool ParseDefaultWidths(const void* bytes, int64_t size, int32_t widths[kSheetWidthSlots])
{
    if (CheckDefaultWidths(bytes, size) != DefaultWidthsCheck::Valid) return false;
    memcpy(widths, bytes, kSheetWidthsFileBytes);
    return true;
}

bool ReadDefaultWidths(int32_t widths[kSheetWidthSlots])
{
    int32_t buffer[kSheetWidthSlots];
    int64_t size = 0;
    if (ReadFileInto(kSheetWidthsFile, buffer, sizeof buffer, &size) != 0) return false;
    // Only damage is told. A file of the wrong size falls through to ParseDefaultWidths, which
    // refuses it silently.
    if (CheckDefaultWidths(buffer, size) == DefaultWidthsCheck::Damaged) {
        // Set aside, the next sheet finds no file and says nothing again.
        char kept[64] = "";
        const int32_t keepError = MoveDamagedFileAside(kSheetWidthsFile, kept, sizeof kept);
        TellDamagedFileFallBack(kTextSheetWidthsDamaged, kSheetWidthsFile, keepError, kept);
        return false;
    }
    return ParseDefaultWidths(buffer, size, widths);
}

int32_t WriteDefaultWidths(const int32_t widths[kSheetWidthSlots])
{
    return WriteWholeFile(kSheetWidthsFile, widths, kSheetWidthsFileBytes);
}

const char* SheetFileNamePart(const char* path)
{
    const char* name = path;
    // The result points into path: the whole text if there is no separator, an empty one if the
    // path ends in a separator.
    for (const char* p = path; *p; ++p) {
        // A trail byte of code page 932 may be a backslash.
        if (IsLeadByte932(static_cast<unsigned char>(*p)) && p[1]) {
            // Skips the trail byte. In 0x83 0x5C, one katakana character, the second byte equals a
            // backslash and would start the name in mid-character. Testing p[1] keeps the step
            // from passing the end.
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

bool SetSheetPath(StockSheet* sheet, const char* path)
{
    // The field holds at most 259 bytes and the terminator. Testing first leaves the old path in
    // place when the new one is refused.
    if (strlen(path) >= kSheetPathBytes) return false;
    snprintf(sheet->path, sizeof sheet->path, "%s", path);
    sheet->hasPath = 1;
    return true;
}
