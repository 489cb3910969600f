/*
 * Works out what a stock sheet's grid shows for a column and a row, driven by kColumns, whose
 * index is the column number. A row holds just a packed code; the record behind it is looked up in
 * g_stockTable at each call, so nothing here goes stale when the table changes. A value is scaled
 * for its market, formatted, shortened if a width is given, and returned beside its text because
 * the colour depends on both. Sorting first computes a key for each row and then moves the codes,
 * using static buffers, so two sorts must not overlap.
 */
#include "app/SheetColumns.h"

#include "analysis/OperandValues.h"
#include "app/StockSheetTexts.h"
#include "chart/UiWords.h"
#include "chart/TrendLineLabels.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Code and Name do not reach FormatValue, since columns 0 and 1 are written by FormatSheetCell
// itself. Fixed0 is what FormatValue's default case handles.
enum class CellFormat { Code, Name, Thousands, Money, Fixed2, Signed2, Fixed1, Fixed0 };
// How the header is made: a plain text, or a pattern with one period of
// the daily parameters (and a second one for the deviation rates).
enum class HeaderKind { Plain, Period, Deviation };

// paramEntry depends on headerKind: for Period it is the index into the daily entries, for
// Deviation an offset of 0 to 2 added to two bases, and for Plain it is unused. item is the index
// into the record's operand values.
struct SheetColumn {
    const char* header;
    HeaderKind headerKind;
    int paramEntry;
    int item;
    CellFormat format;
};

// The order is the column number, and the column constants below and the widths saved in sheet
// files count on it. A row too few would still compile and leave the last column with a null
// header, so kSheetColumns must change together with this table.
constexpr SheetColumn kColumns[kSheetColumns] = {
    {kTextSheetHeaderCode, HeaderKind::Plain, 0, 0, CellFormat::Code},
    {kTextSheetHeaderName, HeaderKind::Plain, 0, 0, CellFormat::Name},
    {kTextSheetHeaderPrice, HeaderKind::Plain, 0, kItemClose, CellFormat::Thousands},
    {kTextSheetHeaderUnitPrice, HeaderKind::Plain, 0, kItemUnitPrice, CellFormat::Thousands},
    {kTextSheetHeaderVolatility, HeaderKind::Plain, 0, kItemVolatility, CellFormat::Fixed2},
    {kTextSheetHeaderChange, HeaderKind::Plain, 0, kItemCloseChange, CellFormat::Signed2},
    {kTextSheetHeaderVolume, HeaderKind::Plain, 0, kItemVolume, CellFormat::Thousands},
    {kTextSheetHeaderTradingValue, HeaderKind::Plain, 0, kItemTradingValue, CellFormat::Money},
    {kTextSheetHeaderTradingValue5, HeaderKind::Plain, 0, kItemTradingValueAverage5, CellFormat::Money},
    {kTextSheetHeaderTradingValue10, HeaderKind::Plain, 0, kItemTradingValueAverage10, CellFormat::Money},
    {kTextSheetHeaderRange, HeaderKind::Plain, 0, kItemRange36Months, CellFormat::Fixed2},
    {kTextSheetHeaderSwing, HeaderKind::Plain, 0, kItemDailySwingAverage, CellFormat::Fixed2},
    {kTextSheetHeaderRsi, HeaderKind::Period, kParamRsi, kItemRsi, CellFormat::Fixed1},
    {kTextSheetHeaderRsi, HeaderKind::Period, kParamRsi + 1, kItemRsi + 1, CellFormat::Fixed1},
    {kTextSheetHeaderRsi, HeaderKind::Period, kParamRsi + 2, kItemRsi + 2, CellFormat::Fixed1},
    {kTextSheetHeaderRci, HeaderKind::Period, kParamRci, kItemRci, CellFormat::Fixed1},
    {kTextSheetHeaderRci, HeaderKind::Period, kParamRci + 1, kItemRci + 1, CellFormat::Fixed1},
    {kTextSheetHeaderRci, HeaderKind::Period, kParamRci + 2, kItemRci + 2, CellFormat::Fixed1},
    {kTextSheetHeaderDeviation, HeaderKind::Deviation, 0, kItemDeviation, CellFormat::Signed2},
    {kTextSheetHeaderDeviation, HeaderKind::Deviation, 1, kItemDeviation + 1, CellFormat::Signed2},
    {kTextSheetHeaderDeviation, HeaderKind::Deviation, 2, kItemDeviation + 2, CellFormat::Signed2},
    {kTextSheetHeaderStochK, HeaderKind::Plain, 0, kItemStochastics, CellFormat::Fixed0},
    {kTextSheetHeaderStochD, HeaderKind::Plain, 0, kItemStochastics + 1, CellFormat::Fixed0},
    {kTextSheetHeaderStochSD, HeaderKind::Plain, 0, kItemStochastics + 2, CellFormat::Fixed0},
    {kTextSheetHeaderMacd, HeaderKind::Plain, 0, kItemMacd, CellFormat::Fixed0},
    {kTextSheetHeaderMacdSignal, HeaderKind::Plain, 0, kItemMacd + 1, CellFormat::Fixed0},
    {kTextSheetHeaderPlusDi, HeaderKind::Plain, 0, kItemDmi, CellFormat::Fixed0},
    {kTextSheetHeaderMinusDi, HeaderKind::Plain, 0, kItemDmi + 1, CellFormat::Fixed0},
    {kTextSheetHeaderAdx, HeaderKind::Plain, 0, kItemDmi + 2, CellFormat::Fixed0},
    {kTextSheetHeaderSroc, HeaderKind::Plain, 0, kItemSroc, CellFormat::Fixed0},
    {kTextSheetHeaderPsychological, HeaderKind::Period, kParamPsychological, kItemPsychological, CellFormat::Fixed0},
    {kTextSheetHeaderPsychological, HeaderKind::Period, kParamPsychological + 1, kItemPsychological + 1,
     CellFormat::Fixed0},
    {kTextSheetHeaderPsychological, HeaderKind::Period, kParamPsychological + 2, kItemPsychological + 2,
     CellFormat::Fixed0},
    {kTextSheetHeaderObv, HeaderKind::Plain, 0, kItemObv, CellFormat::Fixed0},
    {kTextSheetHeaderObvEma, HeaderKind::Plain, 0, kItemObv + 1, CellFormat::Fixed0},
    {kTextSheetHeaderVolumeRatio, HeaderKind::Period, kParamVolumeRatio, kItemVolumeRatio, CellFormat::Fixed0},
    {kTextSheetHeaderAdvanceDecline, HeaderKind::Period, kParamAdvanceDecline, kItemAdvanceDecline,
     CellFormat::Fixed0},
};

constexpr int kMarketInThousands = 6;   // volumes in thousands of shares, turnover in its own unit
// These three repeat positions in kColumns and must follow if a column is moved or inserted before
// them.
constexpr int kColumnVolume = 6;
constexpr int kColumnFirstMoney = 7;
constexpr int kColumnLastMoney = 9;
constexpr double kOku = 1e8;
constexpr double kMan = 1e4;

bool IsValueColumn(int column) { return column >= kSheetFirstValueColumn && column < kSheetColumns; }

// Stored figures of market 6 are brought to single units here, so a stored volume of 250 becomes
// 250,000. The volume test comes first, so the reference index also gets 1000 for its volume and
// 100 just for the three turnover columns.
double MarketScale(const StockRecord& record, int column)
{
    if (record.info.market != kMarketInThousands) return 1.0;
    if (column == kColumnVolume) return 1000.0;
    if (column >= kColumnFirstMoney && column <= kColumnLastMoney)
        return record.info.code == kReferenceIndexCode ? 100.0 : 1000.0;
    return 1.0;
}

// A double truncated toward zero into 64 bits; what does not fit stops at
// the nearest end, and a value that is not a number is 0.
int64_t TruncateToInt64(double value)
{
    // This test precedes the range tests, so an infinity gives 0 as well and not one of the ends.
    if (!std::isfinite(value)) return 0;
    // 9.2e18 lies a little below the largest 64-bit value, about 9.22e18. Stopping there keeps the
    // cast below within range; converting a double that does not fit is undefined.
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// From 1e8 up the amount has one decimal in the larger unit, below that it is cut to whole
// ten-thousands: 123,450,000 gives 1.2 of the larger, 12,345,678 gives 1,234 of the smaller. A
// negative amount takes the second way whatever its size.
int FormatMoney(double value, char* out, size_t size)
{
    if (value >= kOku) return snprintf(out, size, "%.1f%s", value / kOku, kTextSheetOku);
    char number[kThousandsTextBytes + 8];
    FormatThousands64(TruncateToInt64(value / kMan), number, sizeof number);
    return snprintf(out, size, "%s%s", number, kTextSheetMan);
}

void FormatValue(CellFormat format, double value, char* out, size_t size)
{
    switch (format) {
    case CellFormat::Thousands: FormatThousands64(TruncateToInt64(value), out, size); break;
    case CellFormat::Money: FormatMoney(value, out, size); break;
    case CellFormat::Fixed2: FormatFixedDecimals(value, 2, false, out, size); break;
    // Differs from Fixed2 in the flag alone; SheetCellColorEntry later looks for the leading sign
    // in the text.
    case CellFormat::Signed2: FormatFixedDecimals(value, 2, true, out, size); break;
    case CellFormat::Fixed1: FormatFixedDecimals(value, 1, false, out, size); break;
    default: FormatFixedDecimals(value, 0, false, out, size); break;
    }
}

bool FitsWidth(const char* text, int width, MeasureTextWidth measure, void* context)
{
    return measure(text, static_cast<int>(strlen(text)), context) <= width;
}

struct UnitStep {
    double divisor;
    const char* word;
};
// Must stay in ascending order, because ShortenToFit takes the first unit that fits and so keeps
// as many digits as it can.
constexpr UnitStep kUnitSteps[] = {{1e3, kTextSheetThousand}, {1e6, kTextSheetMillion}, {kOku, kTextSheetOku}};

// A whole number in the first larger unit that fits; any other text that
// does not fit becomes the overflow mark.
void ShortenToFit(CellFormat format, double value, int width, MeasureTextWidth measure, void* context, char* out,
                  size_t size)
{
    if (FitsWidth(out, width, measure, context)) return;
    // Money and the decimal formats are not tried in other units; when too wide they go straight
    // to the mark.
    if (format == CellFormat::Thousands) {
        for (const UnitStep& step : kUnitSteps) {
            char number[kThousandsTextBytes + 8];
            // Each step divides the full value again and truncates, so no rounding adds up:
            // 663,312,345,678 is tried as 663,312,345 thousand, then 663,312 million, then 6,633
            // hundred million.
            FormatThousands64(TruncateToInt64(value / step.divisor), number, sizeof number);
            snprintf(out, size, "%s%s", number, step.word);
            if (FitsWidth(out, width, measure, context)) return;
        }
    }
    snprintf(out, size, "#");
}

// Null for a row outside the sheet, when no stock table is loaded, and for a code the table does
// not hold. The pointer leads into the table's own records, so use it at once and do not keep it.
const StockRecord* RowRecord(const StockSheet& sheet, int row)
{
    if (row < 0 || row >= sheet.rowCount || !g_stockTable) return nullptr;
    const int index = FindStockIndex(sheet.codes[row]);
    return index < 0 ? nullptr : &g_stockTable->records[index];
}

// The first three bytes of the name, the first least significant.
double NameKey(const StockRecord& record)
{
    // Read as unsigned, since bytes from 0x80 up would otherwise be negative and spoil the key.
    // "ABC" gives 65 + 66 * 256 + 67 * 65536 = 4,407,873. Names with the same first three bytes
    // get equal keys and keep their order.
    const unsigned char* name = reinterpret_cast<const unsigned char*>(record.info.name);
    return static_cast<double>(name[0] | name[1] << 8 | name[2] << 16);
}

double SortKey(const StockSheet& sheet, int column, int row)
{
    // The code needs no record, so rows whose stock is not in the table are still ordered by this
    // column.
    if (column == 0) return static_cast<double>(static_cast<int32_t>(sheet.codes[row]));
    const StockRecord* record = RowRecord(sheet, row);
    if (!record) return 0.0;
    if (column == 1) return NameKey(*record);
    const double value = GetSheetCellValue(sheet, column, row);
    // A NaN compares false with everything, which breaks the consistent ordering std::stable_sort
    // requires; such rows sort as 0.
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

// Returns the length of the text that is really in out. An unknown column leaves an empty text and
// returns 0.
int FormatSheetHeader(int column, const IndicatorParams& daily, const char* dayWord, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (column < 0 || column >= kSheetColumns) return 0;
    const SheetColumn& spec = kColumns[column];
    int length = 0;
    if (spec.headerKind == HeaderKind::Plain) {
        length = snprintf(out, size, "%s", spec.header);
    } else if (spec.headerKind == HeaderKind::Period) {
        // Here the header is itself the format pattern, so its text must take one number and then
        // one word. Plain headers pass through "%s" and may contain a percent sign.
        length = snprintf(out, size, spec.header, daily.entries[spec.paramEntry], dayWord);
    } else {
        // The offset picks the same pair from both groups of entries. A second period of 0 means a
        // single average: 25 and 0 use the column's own header, 5 and 25 the pair pattern.
        const int first = daily.entries[kParamDeviationAverage + spec.paramEntry];
        const int second = daily.entries[kParamDeviationSecond + spec.paramEntry];
        length = second != 0 ? snprintf(out, size, kTextSheetHeaderDeviationPair, first, dayWord, second, dayWord)
                             : snprintf(out, size, spec.header, first, dayWord);
    }
    // snprintf returns the length the full text would have had, or a negative number on failure.
    // With a size of 16 a 20-character header returns 15, a failure 0.
    return std::clamp(length, 0, static_cast<int>(size) - 1);
}

int FormatSheetHeaderNow(int column, char* out, size_t size)
{
    return FormatSheetHeader(column, g_settings.indicatorParams[0], g_uiWords.day, out, size);
}

double GetSheetCellValue(const StockSheet& sheet, int column, int row)
{
    // Columns 0 and 1 have item 0 in the table and would otherwise read a real operand value.
    if (!IsValueColumn(column)) return 0.0;
    const StockRecord* record = RowRecord(sheet, row);
    if (!record) return 0.0;
    return record->operandValues[kOperandToday][kColumns[column].item] * MarketScale(*record, column);
}

double FormatSheetCell(const StockSheet& sheet, int column, int row, char out[kSheetCellTextBytes], int* alignment)
{
    out[0] = 0;
    *alignment = kSheetAlignLeft;
    // Checked before kColumns and the sheet's codes are indexed; out and alignment are already
    // set, so the caller can draw an empty cell.
    if (row < 0 || row >= sheet.rowCount || column < 0 || column >= kSheetColumns) return 0.0;
    if (column == 0) {
        StockCodeToBuffer(sheet.codes[row], out);
        return 0.0;
    }
    if (column == 1) {
        snprintf(out, kSheetCellTextBytes, "%s", GetStockNameByCode(sheet.codes[row]));
        return 0.0;
    }
    *alignment = kSheetAlignRight;
    double value = GetSheetCellValue(sheet, column, row);
    // The empty text left here also tells FormatSheetCellToFit that there is nothing to shorten. A
    // value that gets past this but is not finite is both shown and returned as 0, so text and
    // colour agree.
    if (IsOperandValueUnavailable(value)) return 0.0;
    if (!std::isfinite(value)) value = 0.0;
    FormatValue(kColumns[column].format, value, out, kSheetCellTextBytes);
    return value;
}

double FormatSheetCellToFit(const StockSheet& sheet, int column, int row, int width, MeasureTextWidth measure,
                            void* context, char out[kSheetCellTextBytes], int* alignment)
{
    // The value returned is the full one, even when the text is shortened. Codes and names are not
    // measured here.
    const double value = FormatSheetCell(sheet, column, row, out, alignment);
    if (out[0] && column >= kSheetFirstValueColumn && column < kSheetColumns)
        ShortenToFit(kColumns[column].format, value, width, measure, context, out, kSheetCellTextBytes);
    return value;
}

int SheetCellColorEntry(double value, const char* text, int alignment)
{
    if (alignment != kSheetAlignRight) return -1;
    // Only the signed format writes a plus, so a positive price or RSI stays neutral while a rise
    // in a signed column gets 6. A cell reduced to "#" has no sign and is neutral too.
    if (value > 0) return text[0] == '+' ? 6 : 5;
    // A negative value too small for the cell's decimals is shown as zero,
    // and coloured as zero.
    if (value < 0) return text[0] == '-' ? 7 : 5;
    return 5;
}

void ComputeSheetSortKeys(const StockSheet& sheet, int column, double keys[kSheetRowSlots])
{
    // Looks up each stock once, before sorting, so the comparisons touch nothing but numbers.
    // Entries beyond the row count are not written.
    for (int row = 0; row < sheet.rowCount; ++row) keys[row] = SortKey(sheet, column, row);
}

void OrderSheetRowsByKeys(StockSheet* sheet, const double keys[kSheetRowSlots], bool ascending)
{
    static int32_t order[kSheetRowSlots];
    static PackedStockCode codes[kSheetRowSlots];
    const int count = std::clamp(sheet->rowCount, 0, kSheetRowSlots);
    for (int i = 0; i < count; ++i) order[i] = i;
    // Descending has its own comparison instead of reversing the ascending result, which would
    // turn equal rows round. Keys 3, 1, 3 give rows 1, 0, 2 ascending and 0, 2, 1 descending.
    std::stable_sort(order, order + count, [keys, ascending](int32_t a, int32_t b) {
        return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
    });
    // Gathered in a second array, because writing in place would overwrite codes still to be read.
    // The keys are not moved along and must be computed again before another sort.
    for (int i = 0; i < count; ++i) codes[i] = sheet->codes[order[i]];
    memcpy(sheet->codes, codes, sizeof(PackedStockCode) * static_cast<size_t>(count));
}

void SortSheetRowsBy(StockSheet* sheet, int column, bool ascending)
{
    static double keys[kSheetRowSlots];
    ComputeSheetSortKeys(*sheet, column, keys);
    // The flags belong to row positions, not to stocks; left alone, they would mark whichever
    // stocks land in those rows.
    memset(sheet->selected, 0, sizeof sheet->selected);
    OrderSheetRowsByKeys(sheet, keys, ascending);
    sheet->modified = 1;
}
