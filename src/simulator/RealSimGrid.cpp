/*
 * Turns the rows of a run into the texts the grid shows and fits the column widths to them. Trade
 * rows are split into cells by FormatRealSimCell, while day rows get one line from
 * FormatRealSimDayText; each leaves its output empty for the other's kinds of row.
 * RealSimColumnTextWidth measures the same cell texts, so a change to what a cell shows also
 * changes the widths. The sheet's trades must still be in the order the run left them, because
 * rows hold trade positions.
 */
#include "simulator/RealSimGrid.h"

#include "platform/SheetGrid.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/TradeGrid.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Room for the day-end text with three amounts of any size.
constexpr size_t kDayTextBytes = 4 * kDoubleThousandsTextBytes;

// The text goes through %s, so a percent sign in a stock name is not read as a format; text that
// is too long is cut and still terminated.
void Put(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text); }

// The second limit keeps the index inside the array whatever rowCount holds.
bool IsRow(const RealSimBuffer& buffer, int row) { return row >= 0 && row < buffer.rowCount && row < kRealSimMaxRows; }

// Relies on entry, exit, hold and shortage having consecutive values; a new kind placed between
// them would be treated as a trade row.
bool IsTradeRow(const RealSimRow& row) { return row.kind >= kRealRowEntry && row.kind <= kRealRowShortage; }

// Entry and shortage rows never get days, interest or profit, and those cells stay blank rather
// than showing 0. The fee shows only on entries and exits, and the buying power only where an
// entry was tried.
bool ShowsColumn(int column, uint8_t kind)
{
    switch (column) {
    case 3:
    case 7:
    case 9:
    case 10: return kind == kRealRowExit || kind == kRealRowHold;
    case 8: return kind == kRealRowEntry || kind == kRealRowExit;
    case 11: return kind == kRealRowEntry || kind == kRealRowShortage;
    default: return column >= 0 && column < kRealColumns;
    }
}

void Money(double value, char* out, size_t size)
{
    char digits[kDoubleThousandsTextBytes];
    FormatDoubleThousands(std::round(value), digits);
    Put(out, size, digits);
}

void SignedMoney(double value, char* out, size_t size)
{
    char digits[kDoubleThousandsTextBytes];
    FormatDoubleThousands(std::round(value), digits);
    snprintf(out, size, "%s%s", value >= 0 ? "+" : "", digits);
}

// Indexes the trades without a check, so the caller must have tested tradeIndex. The account comes
// from the buffer and not from the parameters, which may have changed since the run.
void KindText(const SimSheet& sheet, const RealSimBuffer& buffer, const RealSimRow& row, char* out, size_t size)
{
    const bool cash = buffer.cashAccount != 0;
    const TradeRecord& trade = sheet.trades[row.tradeIndex];
    switch (row.kind) {
    case kRealRowEntry:
        Put(out, size, trade.side != 1 ? kTextRealKindSellEntry : (cash ? kTextRealKindCashBuy : kTextRealKindMarginBuy));
        break;
    case kRealRowExit: {
        char reason[kRealCellTextBytes];
        if (trade.exitReason == kExitEndOfData) Put(reason, sizeof reason, kTextRealExitNotYet);
        else FormatExitReason(sheet, trade.exitReason, reason, sizeof reason);
        snprintf(out, size, "%s%s", cash ? kTextRealKindCashExit : kTextRealKindMarginExit, reason);
        break;
    }
    case kRealRowHold: Put(out, size, kTextRealKindHold); break;
    default: Put(out, size, cash ? kTextRealKindCashShortage : kTextRealKindMarginShortage); break;
    }
}

int AlignOf(int column)
{
    if (column == 0 || column == 2) return kAlignLeft;
    if (column == 1 || column == 3) return kAlignCentre;
    return kAlignRight;
}

int DatePrefix(PackedDate date, char* out, size_t size)
{
    char weekday[kWeekdayNameBytes];
    GetWeekdayName(date, weekday, sizeof weekday);
    return snprintf(out, size, "%04d/%02d/%02d%s", DateYear(date), DateMonth(date), DateDay(date), weekday);
}

}  // namespace

const char* RealSimColumnTitle(int column, bool cashAccount)
{
    static const char* const kTitles[kRealColumns - 1] = {
        kTextRealTitleKind,   kTextRealTitleCode,     kTextRealTitleName, kTextRealTitleDays,
        kTextRealTitlePrice,  kTextRealTitleShares,   kTextRealTitleAmount, kTextRealTitleInterest,
        kTextRealTitleFee,    kTextRealTitleProfit,   kTextRealTitleProfitPercent};
    if (column == kRealColumns - 1) return cashAccount ? kTextRealTitleCash : kTextRealTitleMarginPower;
    return column >= 0 && column < kRealColumns - 1 ? kTitles[column] : "";
}

int FormatRealSimCell(const SimSheet& sheet, const RealSimBuffer& buffer, int column, int row, char* out, size_t size)
{
    // Cleared first, so that each early return leaves an empty cell; the alignment is returned
    // even then.
    Put(out, size, "");
    const int align = AlignOf(column);
    if (!IsRow(buffer, row)) return align;
    const RealSimRow& r = buffer.rows[row];
    if (!IsTradeRow(r) || r.tradeIndex < 0 || r.tradeIndex >= sheet.tradeCount || !ShowsColumn(column, r.kind))
        return align;
    const TradeRecord& trade = sheet.trades[r.tradeIndex];
    switch (column) {
    case 0: KindText(sheet, buffer, r, out, size); break;
    case 1: Put(out, size, StockCodeToText(trade.code)); break;
    case 2: Put(out, size, GetStockNameByCode(trade.code)); break;
    case 3: {
        char digits[kThousandsTextBytes];
        FormatThousands(r.days, digits);
        Put(out, size, digits);
        break;
    }
    case 4: Money(r.price, out, size); break;
    case 5: Money(r.shares, out, size); break;
    case 6: Money(r.price * r.shares, out, size); break;
    case 7: Money(r.interest, out, size); break;
    case 8: Money(r.fee, out, size); break;
    case 9: Money(r.profit, out, size); break;
    // The ratio is in hundredths of a percent: 123 shows as +1.23%, -250 as -2.50%.
    case 10: snprintf(out, size, "%s%.2f%%", r.profitRatio >= 0 ? "+" : "", r.profitRatio / 100.0); break;
    default: Money(r.capacity, out, size); break;
    }
    return align;
}

void FormatRealSimDayText(const SimSheet& sheet, const RealSimBuffer& buffer, int row, char* out, size_t size)
{
    Put(out, size, "");
    if (!IsRow(buffer, row)) return;
    const RealSimRow& r = buffer.rows[row];
    if (r.kind != kRealRowDayStart && r.kind != kRealRowDayEnd && r.kind != kRealRowNoTrade) return;
    char date[64];
    DatePrefix(r.date, date, sizeof date);
    // One byte more for b, which takes the plus sign from SignedMoney.
    char a[kDoubleThousandsTextBytes], b[kDoubleThousandsTextBytes + 1], c[kDoubleThousandsTextBytes];
    char d[kDoubleThousandsTextBytes], tail[kDayTextBytes], body[kDayTextBytes];
    if (r.kind == kRealRowNoTrade) {
        snprintf(out, size, "%s%s", date, kTextRealNoTrade);
        return;
    }
    if (r.kind == kRealRowDayStart) {
        // A stale or unused buffer holds -1 or 0 here, and both are held to the first simulator so
        // that the index stays valid.
        const int index = std::clamp(buffer.simulatorNumber, 1, kRealSimulators) - 1;
        Money(sheet.realSim[index].startCapital, a, sizeof a);
        // Row 0 opens the run and names the start capital; later day starts show their day number.
        if (row == 0) snprintf(body, sizeof body, kTextRealDayFirst, a);
        else snprintf(body, sizeof body, kTextRealDayNumber, r.days);
        snprintf(out, size, "%s%s", date, body);
        return;
    }
    Money(r.interest, a, sizeof a);
    SignedMoney(r.profit, b, sizeof b);
    Money(r.price, c, sizeof c);
    Money(r.shares, d, sizeof d);
    // The order of a, b and c must match the format text: total assets, their change, cash.
    snprintf(body, sizeof body, kTextRealDayEnd, a, b, c);
    snprintf(tail, sizeof tail, buffer.cashAccount ? kTextRealDayEndCash : kTextRealDayEndMargin, d);
    snprintf(out, size, "%s%s%s", date, body, tail);
}

void FormatRealSimParamLine(const SimSheet& sheet, const RealSimBuffer* buffer, int index, char* out, size_t size)
{
    index = std::clamp(index, 0, kRealSimulators - 1);
    const RealSimParams& params = sheet.realSim[index];
    char capital[kThousandsTextBytes], guide[kThousandsTextBytes], fee[kThousandsTextBytes];
    FormatThousands(params.startCapital, capital);
    FormatThousands(params.purchaseGuide, guide);
    FormatThousands(params.feePerTrade, fee);
    char account[160], priority[kValueColumnNameBytes + 1];
    if (UsesCashAccount(sheet, params)) Put(account, sizeof account, kTextRealLineCash);
    else snprintf(account, sizeof account, kTextRealLineMargin, params.marginRatePercent, params.buyerInterestPercent);
    const int column = std::clamp(params.priorityCondition, 0, kValueColumns - 1);
    // The precision bounds the read as well as the output, so a name without a terminating zero is
    // not run past.
    snprintf(priority, sizeof priority, "%.*s", kValueColumnNameBytes - 1, sheet.conditionColumnNames[column]);
    PackedDate start, end;
    GetRealSimPeriod(sheet, index, &start, &end);
    int length = snprintf(out, size, kTextRealLineCapital, capital, guide);
    // snprintf returns the length the text would have had, so length can pass size. With a size of
    // 100 and a first part of 120 the text ends after 99 characters and the later parts are
    // skipped; without the test, size - length would wrap to a huge number.
    auto append = [&](const char* format, auto... values) {
        if (length >= 0 && static_cast<size_t>(length) < size)
            length += snprintf(out + length, size - static_cast<size_t>(length), format, values...);
    };
    append("%s", account);
    append(kTextRealLineFee, fee, priority, params.priorityDescending ? kTextRealLineUp : kTextRealLineDown,
           DateYear(start), DateMonth(start), DateDay(start), DateYear(end), DateMonth(end), DateDay(end));
    // The two notes below belong to a run, so they are added only if the buffer holds this very
    // simulator; a stale buffer's -1 never matches.
    if (!buffer || buffer->simulatorNumber != index + 1) return;
    if (buffer->endsEarly)
        append(kTextRealEndsEarly, DateYear(buffer->endsEarlyDate), DateMonth(buffer->endsEarlyDate),
               DateDay(buffer->endsEarlyDate));
    if (buffer->pointsCut)
        append(kTextRealPointsCut, DateYear(buffer->lastPointDate), DateMonth(buffer->lastPointDate),
               DateDay(buffer->lastPointDate));
}

namespace {

// The inner margins DrawText leaves in a cell and its frame.
constexpr int32_t kRealCellMargins = 8;

}  // namespace

int32_t RealSimColumnTextWidth(const SimSheet& sheet, const RealSimBuffer& buffer, int column,
                               MeasureTextWidth measure, void* context)
{
    // Kept between calls and separate for each thread, so it has to be cleared before use.
    static thread_local GridLongestTexts longest;
    ClearGridLongestTexts(&longest);
    const int rows = std::clamp(buffer.rowCount, 0, kRealSimMaxRows);
    char text[kRealCellTextBytes];
    for (int row = 0; row < rows; ++row) {
        FormatRealSimCell(sheet, buffer, column, row, text, sizeof text);
        if (text[0]) OfferGridText(&longest, text);
    }
    return WidestGridText(RealSimColumnTitle(column, buffer.cashAccount != 0), longest, measure, context) +
           kRealCellMargins;
}

bool FitRealSimColumns(SimSheet* sheet, const RealSimBuffer& buffer, MeasureTextWidth measure, void* context)
{
    int32_t needed[kRealColumns];
    for (int c = 0; c < kRealColumns; ++c) needed[c] = RealSimColumnTextWidth(*sheet, buffer, c, measure, context);
    // The scroll width is recomputed after the columns have been widened; if WidenGridColumns
    // reports false it stays as it was.
    if (!WidenGridColumns(sheet->realColumnWidths, needed, kRealColumns, kTradeMinWidth, kTradeMaxWidth)) return false;
    sheet->realScrollWidth = SumRealScrollWidth(*sheet);
    return true;
}
