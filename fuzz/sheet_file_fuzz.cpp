// Fuzz target: the stock sheet file (*.bst) in its three sizes and the
// default widths file bs_cellw.dat, and what the sheet then does with the
// rows. The first input byte chooses:
//   bits 0-1: the size: 0 the input as it is, 1 the current form, 2 the
//             4000-row form, 3 the 5000-row form;
//   bit 2:    the rest of the input is repeated over the whole image (else
//             it is the image's start and the remainder is zero);
//   bit 3:    the image goes through a file and LoadSheetFile (else it is
//             handed to ParseSheetImage directly);
//   bit 4:    the input is also read as bs_cellw.dat.
// A sheet that loaded must hold its rows within the form's room, a usable
// row height, widths within 10..256, a terminated path and no flag beyond
// its rows; cells, the sort, selections and the clipboard text must then
// run on it.
#include "FuzzSupport.h"

#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int64_t kFormSizes[] = {0, kSheetFileBytes, kSheetFile4000Bytes, kSheetFile5000Bytes};
constexpr int32_t kMeasuredRowHeight = 18;
const char* const kStocks[] = {"1001", "1301", "2001", "3001", "5001", "7203"};
constexpr int kStockCount = 6;

void PrepareTables()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    FillFuzzStockTable(kStocks, kStockCount);
    for (int i = 0; i < g_stockTable->count; ++i) {
        StockRecord& record = g_stockTable->records[i];
        record.info.market = static_cast<int16_t>(i % 2 ? 6 : 1);
        for (int item = 0; item < kOperandItems; ++item)
            record.operandValues[0][item] = item % 5 == 0 ? 3.0e12 * (i - 3) : (i * 37 + item) % 100 - 50.5;
    }
}

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    return FuzzImageOfForm(kFormSizes[selector & 3], (selector & 4) != 0, body, size);
}

void CheckSheetShape(const StockSheet& sheet, int64_t formSize)
{
    FUZZ_CHECK(sheet.rowCount >= 0 && sheet.rowCount <= (formSize == kSheetFile4000Bytes ? 4000 : kSheetMaxRows));
    FUZZ_CHECK(sheet.rowHeight >= 1 && sheet.rowHeight <= kSheetMaxRowHeight);
    for (int32_t width : sheet.columnWidths) FUZZ_CHECK(width >= kSheetMinWidth && width <= kSheetMaxWidth);
    FUZZ_CHECK(sheet.scrollWidth == SumScrolledWidths(sheet));
    FUZZ_CHECK(memchr(sheet.path, 0, sizeof sheet.path) != nullptr);
    FUZZ_CHECK(sheet.anchorRow == -1 && sheet.editShown == 0 && sheet.editWindow == 0);
    for (int row = 0; row < kSheetRowSlots; ++row) FUZZ_CHECK(sheet.selected[row] <= (row < sheet.rowCount ? 1 : 0));
}

void RemoveSetAsideWidthFiles()
{
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(EnsureFuzzDataFolder()))
        if (entry.path().filename().string().rfind("bs_cellw_damaged_", 0) == 0) kept.push_back(entry.path());
    for (const auto& path : kept) std::filesystem::remove(path);
}

void ExerciseRows(StockSheet* sheet, size_t size)
{
    char text[kSheetCellTextBytes];
    const int rows = std::min(sheet->rowCount, 8);
    for (int row = 0; row < rows + 1; ++row)
        for (int column = 0; column < kSheetColumns; ++column) {
            int alignment = -1;
            const double value = FormatSheetCell(*sheet, column, row, text, &alignment);
            FUZZ_CHECK(strlen(text) < kSheetCellTextBytes);
            FUZZ_CHECK(SheetCellColorEntry(value, text, alignment) >= -1);
        }
    const int column = static_cast<int>(size % kSheetColumns);
    SortSheetRowsBy(sheet, column, (size & 1) != 0);
    SelectSheetRowRange(sheet, static_cast<int>(size) - 4, static_cast<int>(size) * 3);
    for (int row = sheet->rowCount; row < kSheetRowSlots; ++row) FUZZ_CHECK(sheet->selected[row] == 0);
    const int next = NextSingleSelection(*sheet, true);
    FUZZ_CHECK(next >= -1 && next < sheet->rowCount);
    std::vector<char> clip(FormatSheetRowsText(*sheet, nullptr, 0));
    FUZZ_CHECK(FormatSheetRowsText(*sheet, clip.data(), clip.size()) == clip.size());
    const int before = sheet->rowCount;
    const int removed = RemoveDuplicateRows(sheet);
    FUZZ_CHECK(sheet->rowCount == before - removed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    PrepareTables();
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);
    static StockSheet sheet;
    InitSheetBlock(&sheet);
    const int64_t imageSize = static_cast<int64_t>(image.size());
    bool loaded;
    if (selector & 8) {
        WriteFuzzFile("fuzz.bst", image.data(), image.size());
        const SheetLoadOutcome outcome = LoadSheetFile("fuzz.bst", kMeasuredRowHeight, &sheet);
        loaded = outcome == SheetLoadOutcome::Loaded || outcome == SheetLoadOutcome::Converted;
        FUZZ_CHECK(loaded || sheet.rowCount == 0);
    } else {
        const SheetImageCheck check = ParseSheetImage(image.data(), imageSize, kMeasuredRowHeight, &sheet);
        loaded = check == SheetImageCheck::Current || check == SheetImageCheck::Converted;
        FUZZ_CHECK(IsSheetFileSize(imageSize) || check == SheetImageCheck::UnknownSize);
    }
    if (loaded) CheckSheetShape(sheet, imageSize);
    if (selector & 16) {
        WriteFuzzFile(kSheetWidthsFile, data + 1, size - 1);
        int32_t widths[kSheetWidthSlots];
        for (int32_t& width : widths) width = kSheetDefaultWidth;
        const DefaultWidthsCheck check = CheckDefaultWidths(data + 1, static_cast<int64_t>(size - 1));
        FUZZ_CHECK(ReadDefaultWidths(widths) == (check == DefaultWidthsCheck::Valid));
        for (int32_t width : widths) FUZZ_CHECK(width >= kSheetMinWidth && width <= kSheetMaxWidth);
        // A damaged file is set aside, the file of any other size left; the runs must not pile them up.
        FUZZ_CHECK((GetFileSizeByName(kSheetWidthsFile) < 0) == (check == DefaultWidthsCheck::Damaged));
        RemoveSetAsideWidthFiles();
    }
    ExerciseRows(&sheet, size);
    ReturnToFuzzStartFolder();
    return 0;
}
