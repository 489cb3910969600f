/*
 * Keeps a sheet's rows in two parallel arrays, codes and selected, whose first rowCount entries
 * are the live rows. Loading a group, copying and pasting add their rows through AppendSheetRow,
 * which holds the capacity check, while both kinds of removal hand CompactRows one drop byte per
 * row. The click, range and key functions work on the selected flags alone, apart from the anchor,
 * and leave the codes and the modified mark as they are. FormatSheetRowsText turns the selected
 * rows into text for a caller that may ask for the size first.
 */
#include "app/SheetRows.h"

#include "analysis/Groups.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the rows whose drop flag is 0, in order, with their selection.
int CompactRows(StockSheet* sheet, const uint8_t* drop)
{
    // kept never runs ahead of row, so the copy within the arrays overwrites only entries already
    // read. That is why DeleteSelectedRows may pass the selected array itself as drop. Codes A B C
    // with drop 0 1 0 become A C, the third slot is zeroed and 1 is returned.
    int kept = 0;
    for (int row = 0; row < sheet->rowCount; ++row) {
        if (drop[row]) continue;
        sheet->codes[kept] = sheet->codes[row];
        sheet->selected[kept] = sheet->selected[row];
        ++kept;
    }
    const int removed = sheet->rowCount - kept;
    for (int row = kept; row < sheet->rowCount; ++row) {
        sheet->codes[row] = 0;
        sheet->selected[row] = 0;
    }
    sheet->rowCount = kept;
    if (removed > 0) sheet->modified = 1;
    return removed;
}

}  // namespace

int ClampSheetRow(const StockSheet& sheet, int row)
{
    // With no rows the upper bound would be -1, below the lower one, and std::clamp is undefined
    // for that.
    if (sheet.rowCount <= 0) return -1;
    return std::clamp(row, 0, sheet.rowCount - 1);
}

int CountSelectedRows(const StockSheet& sheet)
{
    int count = 0;
    for (int row = 0; row < sheet.rowCount; ++row) count += sheet.selected[row] ? 1 : 0;
    return count;
}

bool AppendSheetRow(StockSheet* sheet, PackedStockCode code, bool selected)
{
    // rowCount is the index written next, so it is checked at both ends.
    if (sheet->rowCount < 0 || sheet->rowCount >= kSheetMaxRows) return false;
    sheet->codes[sheet->rowCount] = code;
    sheet->selected[sheet->rowCount] = selected ? 1 : 0;
    ++sheet->rowCount;
    sheet->modified = 1;
    return true;
}

void FillSheetWithAllStocks(StockSheet* sheet)
{
    sheet->rowCount = 0;
    memset(sheet->selected, 0, sizeof sheet->selected);
    // Without a stock table the count is 0 and the sheet ends up empty.
    const int count = g_stockTable ? std::clamp(g_stockTable->count, 0, kSheetMaxRows) : 0;
    for (int i = 0; i < count; ++i) sheet->codes[i] = g_stockTable->records[i].info.code;
    sheet->rowCount = count;
}

void LoadGroupRows(StockSheet* sheet, const StockGroup& group)
{
    sheet->rowCount = 0;
    memset(sheet->selected, 0, sizeof sheet->selected);
    for (int m = 0; m < GroupMemberCount(group); ++m)
        if (!AppendSheetRow(sheet, group.members[m], false)) break;
}

int DeleteSelectedRows(StockSheet* sheet) { return CompactRows(sheet, sheet->selected); }

void CopySelectedRows(const StockSheet& sheet, StockSheet* clipboard)
{
    // The two sheets must be different objects: with the same one this line would empty the source
    // before the loop reads it.
    clipboard->rowCount = 0;
    for (int row = 0; row < sheet.rowCount; ++row)
        if (sheet.selected[row]) AppendSheetRow(clipboard, sheet.codes[row], false);
}

int PasteSheetRows(StockSheet* sheet, const StockSheet& clipboard)
{
    ClearSheetSelection(sheet);
    // The old count is the index the first pasted row gets: 5 rows and 3 on the clipboard give
    // rows 5 to 7 and the result 5. When nothing could be appended, the result equals rowCount and
    // names no row.
    const int first = sheet->rowCount;
    for (int i = 0; i < clipboard.rowCount; ++i)
        if (!AppendSheetRow(sheet, clipboard.codes[i], true)) break;
    return first;
}

int RemoveDuplicateRows(StockSheet* sheet)
{
    ClearSheetSelection(sheet);
    static uint8_t marked[kSheetRowSlots];
    // The static array keeps its marks from the last call, so it is wiped before use.
    memset(marked, 0, sizeof marked);
    for (int row = 0; row < sheet->rowCount; ++row) {
        // A marked row's later copies were already marked by its first occurrence. Codes 7 5 7 7:
        // row 0 marks rows 2 and 3, leaving 7 5 and the result 2.
        if (marked[row]) continue;
        for (int later = row + 1; later < sheet->rowCount; ++later)
            if (sheet->codes[later] == sheet->codes[row]) marked[later] = 1;
    }
    return CompactRows(sheet, marked);
}

void SelectAllSheetRows(StockSheet* sheet)
{
    for (int row = 0; row < sheet->rowCount; ++row) sheet->selected[row] = 1;
}

void ClearSheetSelection(StockSheet* sheet) { memset(sheet->selected, 0, sizeof sheet->selected); }

void SelectOnlySheetRow(StockSheet* sheet, int row)
{
    ClearSheetSelection(sheet);
    if (row >= 0 && row < sheet->rowCount) sheet->selected[row] = 1;
    sheet->anchorRow = row;
}

bool ToggleSheetRow(StockSheet* sheet, int row)
{
    if (row < 0 || row >= sheet->rowCount) return false;
    sheet->selected[row] = sheet->selected[row] ? 0 : 1;
    return true;
}

bool SelectSheetRowRange(StockSheet* sheet, int a, int b)
{
    // In a sheet of 10 rows, a = 12 and b = 7 select rows 7 to 9. The anchor row stays as it was,
    // so a further range can start from it.
    const int first = ClampSheetRow(*sheet, std::min(a, b));
    const int last = ClampSheetRow(*sheet, std::max(a, b));
    bool changed = false;
    for (int row = 0; row < sheet->rowCount; ++row) {
        const uint8_t flag = first >= 0 && row >= first && row <= last ? 1 : 0;
        changed = changed || sheet->selected[row] != flag;
        sheet->selected[row] = flag;
    }
    return changed;
}

int NextSingleSelection(const StockSheet& sheet, bool down)
{
    if (sheet.rowCount <= 0) return -1;
    int selected = -1;
    for (int row = 0; row < sheet.rowCount; ++row) {
        if (!sheet.selected[row]) continue;
        // A second selected row ends the search, as there is no single row to move from.
        if (selected >= 0) return -1;
        selected = row;
    }
    const int last = sheet.rowCount - 1;
    // With nothing selected, Down enters at the first row and Up at the last. Otherwise the step
    // wraps: in 5 rows, Down from row 4 gives 0 and Up from row 0 gives 4.
    if (selected < 0) return down ? 0 : last;
    if (down) return selected == last ? 0 : selected + 1;
    return selected == 0 ? last : selected - 1;
}

size_t FormatSheetRowsText(const StockSheet& sheet, char* out, size_t size)
{
    size_t length = 0;
    char line[kStockNameBytes + 16];
    for (int row = 0; row < sheet.rowCount; ++row) {
        if (!sheet.selected[row]) continue;
        const int index = FindStockIndex(sheet.codes[row]);
        const int n = snprintf(line, sizeof line, "%s,%s\r\n", StockCodeToText(sheet.codes[row]),
                               index >= 0 ? GetStockNameByIndex(index) : "");
        // snprintf returns the length the full text would have, or a negative value on failure, so
        // n is limited to what line really holds.
        const size_t add = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1));
        if (out && length + add < size) memcpy(out + length, line, add);
        // The length grows whether or not the row was copied, which lets a call with out null
        // measure the text. With no row selected the result is 1, for the zero alone.
        length += add;
    }
    if (out && size > 0) out[std::min(length, size - 1)] = 0;
    return length + 1;
}

int FindSheetRowByCode(const StockSheet& sheet, PackedStockCode code)
{
    for (int row = 0; row < sheet.rowCount; ++row)
        if (sheet.codes[row] == code) return row;
    return -1;
}
