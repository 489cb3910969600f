/*
 * Turns the trades of a back-test sheet into grid titles, cell texts, sort keys and clipboard
 * text, and changes their order, selection and number. It draws nothing: callers pass a SimSheet
 * with a buffer or a measuring callback. FormatTradeCell and the sort both take a trade's number
 * from TradeColumnValue, so what is shown and what is sorted stay tied together. The selection
 * lives in each trade's selected flag and the sheet's anchorRow. Sorting works in one set of
 * buffers shared by the whole process, so two sorts must not overlap.
 */
#include "simulator/TradeGrid.h"

#include "chart/TrendLineLabels.h"
#include "platform/SheetGrid.h"
#include "simulator/BacktestEngine.h"
#include "simulator/SimSheetFile.h"
#include "simulator/TradeGridTexts.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kHundredMillion = 100000000.0;
constexpr double kTenThousand = 10000.0;
constexpr int kEntryColor = 6, kZeroColor = 5, kNegativeColor = 7;

// Bounds a row by the stored count and by the array's capacity. The selection loops use it as
// their end test, so an odd count cannot lead them outside trades.
bool IsTrade(const SimSheet& sheet, int row) { return row >= 0 && row < sheet.tradeCount && row < kMaxSheetTrades; }

// One factor is widened before multiplying, so the product has 64 bits: 100,000 shares at 50,000
// make 5,000,000,000, more than 32 bits hold.
int64_t EntryAmount(const TradeRecord& trade) { return static_cast<int64_t>(trade.shares) * trade.entryPrice; }
int64_t ExitAmount(const TradeRecord& trade) { return static_cast<int64_t>(trade.exitPrice) * trade.shares; }

void Put(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text); }

void FormatDate(PackedDate date, char* out, size_t size)
{
    if (static_cast<int32_t>(date) < 1) return Put(out, size, "-");
    snprintf(out, size, "%02d/%02d/%02d", DateYear(date), DateMonth(date), DateDay(date));
}

// A fixed-point text of a value that does not fit, or is not a number, is "-".
void FormatFixed(double value, const char* suffix, char* out, size_t size)
{
    char digits[kDoubleThousandsTextBytes];
    if (!std::isfinite(value) || FormatFixedDecimals(value, 2, false, digits) == 0) return Put(out, size, "-");
    // snprintf returns the length it wanted, so size or more means a cut text. It becomes "-",
    // because a number missing its last digits would read as another number.
    const int length = snprintf(out, size, "%s%s", digits, suffix);
    if (length < 0 || static_cast<size_t>(length) >= size) Put(out, size, "-");
}

void FormatWhole(double value, const char* suffix, char* out, size_t size)
{
    char digits[kDoubleThousandsTextBytes];
    if (!std::isfinite(value) || FormatDoubleThousands(std::trunc(value), digits) == 0) return Put(out, size, "-");
    const int length = snprintf(out, size, "%s%s", digits, suffix);
    if (length < 0 || static_cast<size_t>(length) >= size) Put(out, size, "-");
}

void FormatConditionValue(int column, double value, char* out, size_t size)
{
    if (column == 13 || column == 14) {
        char digits[kDoubleThousandsTextBytes];
        if (!std::isfinite(value) || FormatDoubleThousands(value, digits) == 0) return Put(out, size, "-");
        return Put(out, size, digits);
    }
    if (column == 16) {
        // 250,000,000 is 2.5 of the larger unit and shows as 2 with its suffix; 99,990,000 is
        // below the limit and shows as 9,999 of the smaller one. A NaN fails the comparison and
        // becomes "-" in FormatWhole.
        if (value >= kHundredMillion) return FormatWhole(value / kHundredMillion, kTextHundredMillion, out, size);
        return FormatWhole(value / kTenThousand, kTextTenThousand, out, size);
    }
    FormatFixed(value, column == 24 ? "" : "%", out, size);
}

void FormatPercent(const TradeRecord& trade, char* out, size_t size)
{
    const int64_t amount = EntryAmount(trade);
    if (amount == 0) return Put(out, size, "-");
    // Integer division cuts toward zero: a profit of 1,999 on 100,000 gives 199,900 / 100,000 = 1,
    // shown as "+1%". TradeColumnValue keeps 1.999, so trades showing the same percentage can
    // still sort apart.
    const int64_t percent = ExactTradeProfit(trade) * 100 / amount;
    char digits[32];
    FormatThousands64(percent, digits, sizeof digits);
    snprintf(out, size, "%s%s%%", percent >= 0 ? "+" : "", digits);
}

void FormatAmount(int64_t amount, char* out, size_t size) { FormatThousands64(amount, out, size); }

// "+" before a profit that is not negative, as the 32-bit column had it.
void FormatSignedProfit(int64_t profit, char* out, size_t size)
{
    char digits[32];
    FormatThousands64(profit, digits, sizeof digits);
    snprintf(out, size, "%s%s", profit >= 0 ? "+" : "", digits);
}

// The fixed buffers of the sort: one key per trade, the order, the merge's
// second half and a copy of the trades.
struct SortBuffers {
    double keys[kMaxSheetTrades];
    int32_t order[kMaxSheetTrades];
    int32_t merged[kMaxSheetTrades];
    TradeRecord trades[kMaxSheetTrades];
};
SortBuffers* s_sort = nullptr;

bool KeyBefore(double a, double b, bool ascending)
{
    const bool aNan = std::isnan(a), bNan = std::isnan(b);
    // A NaN compares false with everything and would look equal to every key, which is no
    // consistent order. Here it goes first when ascending and last when descending; two NaN keys
    // count as equal.
    if (aNan || bNan) return ascending ? (aNan && !bNan) : (!aNan && bNan);
    return ascending ? a < b : a > b;
}

// Bottom-up merge sort of the order by the keys: stable, no allocation.
void MergeSortOrder(int32_t count, bool ascending)
{
    int32_t* from = s_sort->order;
    int32_t* to = s_sort->merged;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            // Both ends are held to count, since the last runs may be short or absent: with 5
            // trades, width 2 and left 4, both are 5 and the single entry is just copied.
            const int32_t mid = std::min(left + width, count), right = std::min(left + 2 * width, count);
            int32_t i = left, j = mid, k = left;
            // The right run gives its entry only when that key is strictly before the left one; on
            // a tie the left entry goes first, which keeps the sort stable.
            while (i < mid && j < right)
                to[k++] = KeyBefore(s_sort->keys[from[j]], s_sort->keys[from[i]], ascending) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < right) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes, such as widths 1, 2 and 4 for 5 trades, the result lies in
    // merged, while SortTradesBy reads order.
    if (from != s_sort->order) memcpy(s_sort->order, from, sizeof(int32_t) * count);
}

}  // namespace

void FormatTradeColumnTitle(const SimSheet& sheet, int column, char* out, size_t size)
{
    static const char* const kTitles[kTradeFirstValueColumn] = {
        kTextTradeTitleCode,        kTextTradeTitleName,        kTextTradeTitleEntryDate, kTextTradeTitleExitDate,
        kTextTradeTitleDays,        kTextTradeTitleEntryPrice,  kTextTradeTitleExitPrice, kTextTradeTitleShares,
        kTextTradeTitleEntryAmount, kTextTradeTitleExitAmount,  kTextTradeTitleProfit,    kTextTradeTitleProfitPercent,
        kTextTradeTitleExitReason};
    if (column < 0 || column >= kTradeColumns) return Put(out, size, "");
    if (column < kTradeFirstValueColumn) return Put(out, size, kTitles[column]);
    const char* name = sheet.conditionColumnNames[column - kTradeFirstValueColumn];
    // The precision limits how many bytes of the name are read, so a name without a closing zero
    // in its field does not run on.
    snprintf(out, size, "%.*s", kValueColumnNameBytes - 1, name);
}

double TradeColumnValue(const SimSheet& sheet, int column, int row)
{
    if (!IsTrade(sheet, row)) return 0;
    const TradeRecord& trade = sheet.trades[row];
    switch (column) {
    case 0: return static_cast<double>(trade.code);
    // TradeSortKey answers columns 0 and 1 itself and calls back here for the others, so the two
    // functions do not recurse without end.
    case 1: return TradeSortKey(sheet, 1, row);
    case 2: return trade.entryDate;
    case 3: return trade.exitDate;
    case 4: return trade.daysHeld;
    case 5: return trade.entryPrice;
    case 6: return trade.exitPrice;
    case 7: return trade.shares;
    case 8: return static_cast<double>(EntryAmount(trade));
    case 9: return static_cast<double>(ExitAmount(trade));
    case 10: return static_cast<double>(ExactTradeProfit(trade));
    case 11: {
        const int64_t amount = EntryAmount(trade);
        return amount == 0 ? NAN : static_cast<double>(ExactTradeProfit(trade) * 100) / amount;
    }
    case 12: return trade.exitReason;
    default:
        if (column >= kTradeFirstValueColumn && column < kTradeColumns)
            return trade.conditionValues[column - kTradeFirstValueColumn];
        return 0;
    }
}

double FormatTradeCell(const SimSheet& sheet, int column, int row, char* out, size_t size, int* align)
{
    *align = column <= 1 || column == 12 ? kAlignLeft : (column <= 3 ? kAlignCentre : kAlignRight);
    // Written before the range test, so a caller that ignores the return value still gets an
    // ended, empty text.
    Put(out, size, "");
    if (!IsTrade(sheet, row) || column < 0 || column >= kTradeColumns) return 0;
    const TradeRecord& trade = sheet.trades[row];
    const double value = TradeColumnValue(sheet, column, row);
    switch (column) {
    case 0: StockCodeToBuffer(trade.code, out); break;
    case 1: Put(out, size, GetStockNameByCode(trade.code)); break;
    case 2: FormatDate(trade.entryDate, out, size); break;
    case 3: FormatDate(trade.exitDate, out, size); break;
    case 4: FormatThousands(trade.daysHeld, out, size); break;
    case 5: FormatThousands(trade.entryPrice, out, size); break;
    case 6: FormatThousands(trade.exitPrice, out, size); break;
    case 7: FormatThousands(trade.shares, out, size); break;
    case 8: FormatAmount(EntryAmount(trade), out, size); break;
    case 9: FormatAmount(ExitAmount(trade), out, size); break;
    case 10: FormatSignedProfit(ExactTradeProfit(trade), out, size); break;
    case 11: FormatPercent(trade, out, size); break;
    case 12: FormatExitReason(sheet, trade.exitReason, out, size); break;
    default: FormatConditionValue(column, value, out, size); break;
    }
    return value;
}

int TradeCellColorEntry(double value, const char* text, int align)
{
    if (align != kAlignRight) return -1;
    // The sign in the text sets profits apart from other numbers: 1500 written "+1,500" gets entry
    // 6, while a price written "1,500" gets entry 5. A NaN fails both comparisons and also gets 5.
    if (value > 0 && text[0] == '+') return kEntryColor;
    if (value < 0) return kNegativeColor;
    return kZeroColor;
}

double TradeSortKey(const SimSheet& sheet, int column, int row)
{
    if (!IsTrade(sheet, row)) return 0;
    const TradeRecord& trade = sheet.trades[row];
    // Tested before the column, so trades of a stock that is gone share the key 0 in every column
    // and keep their present order among themselves.
    if (FindStockIndex(trade.code) < 0) return 0;
    if (column == 0) return static_cast<double>(trade.code);
    if (column == 1) {
        const uint8_t* name = reinterpret_cast<const uint8_t*>(GetStockNameByCode(trade.code));
        uint32_t key = 0;
        // The first byte lands lowest: bytes 41 42 43 hex give 434241 hex, so the third byte
        // weighs most in the comparison. They are taken unsigned, as a negative char would spread
        // ones over the higher bits.
        for (int i = 0; i < 3 && name[i]; ++i) key |= static_cast<uint32_t>(name[i]) << (8 * i);
        return key;
    }
    return TradeColumnValue(sheet, column, row);
}

bool SortTradesBy(SimSheet* sheet, int column, bool ascending)
{
    if (!s_sort) s_sort = static_cast<SortBuffers*>(calloc(1, sizeof(SortBuffers)));
    if (!s_sort) return false;
    const int32_t count = std::clamp(sheet->tradeCount, 0, kMaxSheetTrades);
    for (int32_t i = 0; i < count; ++i) {
        s_sort->keys[i] = TradeSortKey(*sheet, column, i);
        s_sort->order[i] = i;
    }
    MergeSortOrder(count, ascending);
    // The trades are placed from a copy, since writing them in place would overwrite records that
    // a later row still needs.
    memcpy(s_sort->trades, sheet->trades, sizeof(TradeRecord) * count);
    for (int32_t i = 0; i < count; ++i) {
        sheet->trades[i] = s_sort->trades[s_sort->order[i]];
        sheet->trades[i].selected = 0;
    }
    return true;
}

int CountSelectedTrades(const SimSheet& sheet)
{
    int count = 0;
    for (int i = 0; IsTrade(sheet, i); ++i) count += sheet.trades[i].selected ? 1 : 0;
    return count;
}

void SelectAllTrades(SimSheet* sheet)
{
    for (int i = 0; IsTrade(*sheet, i); ++i) sheet->trades[i].selected = 1;
}

void ClearTradeSelection(SimSheet* sheet)
{
    for (int i = 0; IsTrade(*sheet, i); ++i) sheet->trades[i].selected = 0;
}

void SelectTradeRange(SimSheet* sheet, int anchor, int row)
{
    // Row 50 of 10 trades becomes 9. With no trades it becomes -1, and the loop below has nothing
    // to visit.
    row = std::min(row, sheet->tradeCount - 1);
    const int first = std::min(anchor, row), last = std::max(anchor, row);
    for (int i = 0; IsTrade(*sheet, i); ++i) sheet->trades[i].selected = i >= first && i <= last ? 1 : 0;
}

TradeClick ClickTradeRow(SimSheet* sheet, int row, bool ctrl, bool shift)
{
    if (ctrl) {
        if (IsTrade(*sheet, row)) sheet->trades[row].selected ^= 1;
        return TradeClick::Toggled;
    }
    // Shift on the anchor row itself falls through to a single selection. A range does not move
    // the anchor, so the next Shift click measures from the same row.
    if (shift && sheet->anchorRow >= 0 && sheet->anchorRow != row) {
        SelectTradeRange(sheet, sheet->anchorRow, row);
        return TradeClick::Range;
    }
    ClearTradeSelection(sheet);
    if (IsTrade(*sheet, row)) sheet->trades[row].selected = 1;
    sheet->anchorRow = row;
    return TradeClick::Single;
}

int FindTradeIndexByCode(const SimSheet& sheet, PackedStockCode code)
{
    for (int i = 0; IsTrade(sheet, i); ++i)
        if (sheet.trades[i].code == code) return i;
    return -1;
}

void SelectOnlyTrade(SimSheet* sheet, int index)
{
    ClearTradeSelection(sheet);
    if (IsTrade(*sheet, index)) sheet->trades[index].selected = 1;
    sheet->anchorRow = index;
}

int DeleteSelectedTrades(SimSheet* sheet)
{
    const int count = std::clamp(sheet->tradeCount, 0, kMaxSheetTrades);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (sheet->trades[i].selected) continue;
        // kept never runs ahead of i, so no record is overwritten before it has been read. With
        // rows 1 and 3 of 5 selected, rows 2 and 4 move to 1 and 2, and removed is 2.
        if (kept != i) sheet->trades[kept] = sheet->trades[i];
        ++kept;
    }
    const int removed = count - kept;
    if (removed == 0) return 0;
    memset(&sheet->trades[kept], 0, sizeof(TradeRecord) * removed);
    sheet->tradeCount = kept;
    RecomputeSheetStatistics(sheet);
    sheet->modified = 1;
    // The old anchor number may now belong to another trade, so a following Shift click must not
    // start from it.
    sheet->anchorRow = -1;
    return removed;
}

namespace {

// Appends a text to the clipboard text, counting what does not fit.
struct TextSink {
    char* out;
    size_t room;
    size_t used;
    void Add(const char* text)
    {
        const size_t length = strlen(text);
        // The strict comparison keeps one byte for the closing zero. used grows even when a text
        // is left out, so after the first that does not fit, nothing shorter is written behind the
        // gap.
        if (out && used + length < room) memcpy(out + used, text, length);
        used += length;
    }
};

}  // namespace

size_t FormatSelectedTradesText(const SimSheet& sheet, char* out, size_t room)
{
    // A null out makes this a pure count. With too little room, out can hold the start of the text
    // without a closing zero, so compare the result with room before using it.
    TextSink sink = {out, room, 0};
    char cell[kTradeCellTextBytes];
    for (int c = 0; c < kTradeColumns; ++c) {
        FormatTradeColumnTitle(sheet, c, cell, sizeof cell);
        sink.Add(cell);
        sink.Add(c + 1 < kTradeColumns ? "\t" : "\r\n");
    }
    for (int row = 0; IsTrade(sheet, row); ++row) {
        if (!sheet.trades[row].selected) continue;
        for (int c = 0; c < kTradeColumns; ++c) {
            int align;
            FormatTradeCell(sheet, c, row, cell, sizeof cell, &align);
            sink.Add(cell);
            sink.Add(c + 1 < kTradeColumns ? "\t" : "\r\n");
        }
    }
    const size_t needed = sink.used + 1;
    if (out && needed <= room) out[sink.used] = 0;
    return needed;
}

void FormatExitReason(const SimSheet& sheet, int16_t reason, char* out, size_t size)
{
    const Scenario& scenario = sheet.scenario;
    switch (reason) {
    // This text and the others passed straight to snprintf are formats: each must keep one
    // conversion that matches its argument's type.
    case kExitOpenAfterDays: snprintf(out, size, kTextExitOpenAfterDays, scenario.openDays); break;
    case kExitCloseAfterDays:
        if (scenario.closeDays == 0) Put(out, size, kTextExitCloseSameDay);
        else snprintf(out, size, kTextExitCloseAfterDays, scenario.closeDays);
        break;
    case kExitStopIntraday: snprintf(out, size, kTextExitStopIntraday, scenario.stopLossPercent); break;
    case kExitStopNextOpen: snprintf(out, size, kTextExitStopNextOpen, scenario.stopLossPercent); break;
    case kExitTakeIntraday: snprintf(out, size, kTextExitTakeIntraday, scenario.takeProfitPercent); break;
    case kExitTakeNextOpen: snprintf(out, size, kTextExitTakeNextOpen, scenario.takeProfitPercent); break;
    case kExitTakeSignal: snprintf(out, size, kTextExitTakeSignal, LiveGroupName(scenario.takeProfitSignalGroup)); break;
    case kExitLossSignal: snprintf(out, size, kTextExitLossSignal, LiveGroupName(scenario.lossCutSignalGroup)); break;
    case kExitEndOfData: Put(out, size, kTextExitHeld); break;
    default: Put(out, size, "?"); break;
    }
}

TradeHighlight TradeHighlightOf(const TradeRecord& trade)
{
    const uint32_t none = 0xFFFFFFFFu;
    // A held trade has no exit price, so the mark with all bits set takes its place. It goes with
    // the exit: second price for side 1, first price otherwise.
    const uint32_t exitPrice = trade.exitReason == kExitEndOfData ? none : static_cast<uint32_t>(trade.exitPrice);
    const uint32_t entryPrice = static_cast<uint32_t>(trade.entryPrice);
    if (trade.side == 1) return {1, trade.code, trade.entryDate, entryPrice, trade.exitDate, exitPrice};
    return {1, trade.code, trade.exitDate, exitPrice, trade.entryDate, entryPrice};
}

int32_t TradeColumnTextWidth(const SimSheet& sheet, int column, MeasureTextWidth measure, void* context)
{
    // Two pixels inside the cell on each side, and two for a last glyph
    // that reaches past its advance.
    constexpr int32_t kTradeCellMargins = 6;
    // Static storage keeps this off the stack, with one copy per thread. It outlives the call, so
    // it has to be cleared before each column is measured.
    static thread_local GridLongestTexts longest;
    ClearGridLongestTexts(&longest);
    char text[kTradeCellTextBytes];
    int align = kAlignLeft;
    for (int row = 0; row < std::clamp(sheet.tradeCount, 0, kMaxSheetTrades); ++row) {
        FormatTradeCell(sheet, column, row, text, sizeof text, &align);
        if (text[0]) OfferGridText(&longest, text);
    }
    FormatTradeColumnTitle(sheet, column, text, sizeof text);
    return WidestGridText(text, longest, measure, context) + kTradeCellMargins;
}

bool FitTradeColumns(SimSheet* sheet, MeasureTextWidth measure, void* context)
{
    int32_t needed[kTradeColumns];
    for (int c = 0; c < kTradeColumns; ++c) needed[c] = TradeColumnTextWidth(*sheet, c, measure, context);
    if (!WidenGridColumns(sheet->tradeColumnWidths, needed, kTradeColumns, kTradeMinWidth, kTradeMaxWidth)) return false;
    sheet->tradeScrollWidth = SumTradeScrollWidth(*sheet);
    return true;
}
