// The price import. A price list is parsed line by line into one slot per
// stock; the slots are then merged into the daily series, which lets a run
// over all stocks walk them in windows of the price cache's size and read
// each file only once per window.
#include "stockdb/PriceImport.h"

#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/DailyFile.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImportTexts.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPriceListFields = 8;            // date, code, market, open, high, low, close, volume
constexpr int kLongestNumberField = 32;        // an index volume with a fraction is the longest
constexpr int kLongestIndexNumber = 9;         // digits after the "I" of an index code
constexpr int64_t kParseProgressStride = 65536;   // text bytes between two progress updates
constexpr int32_t kThousandsCheckClose = 80000;   // a close above this followed by one below 1000 is a quote in thousands
// The signatures a zip archive starts with: a member, a spanned archive, an empty archive.
constexpr uint32_t kZipSignatures[] = {0x04034b50, 0x08074b50, 0x06054b50};

// ------------------------------------------------------------------ fields

struct FieldSpan {
    const char* text;
    int64_t length;
};

bool IsFieldSeparator(char c) { return c == ',' || c == '\t'; }

// The next field at *pos, moving *pos as ReadCsvField does: past a
// separator, onto a CR, unchanged when the field runs to the end.
FieldSpan NextFieldSpan(const char* buffer, int64_t len, int64_t* pos)
{
    int64_t at = *pos < 0 || *pos > len ? len : *pos;
    int64_t start = at;
    while (at < len && !IsFieldSeparator(buffer[at]) && buffer[at] != '\r') ++at;
    if (at < len) *pos = buffer[at] == '\r' ? at : at + 1;
    return FieldSpan{buffer + start, at - start};
}

FieldSpan TrimBlanks(FieldSpan field)
{
    while (field.length > 0 && field.text[0] == ' ') ++field.text, --field.length;
    while (field.length > 0 && field.text[field.length - 1] == ' ') --field.length;
    return field;
}

// Digits only, accumulated with saturation; false when any other byte occurs.
bool DigitsValue(const char* text, int64_t length, int64_t* value)
{
    *value = 0;
    for (int64_t i = 0; i < length; ++i) {
        if (!IsDigitChar(static_cast<unsigned char>(text[i]))) return false;
        *value = std::min<int64_t>(*value * 10 + (text[i] - '0'), int64_t{1} << 40);
    }
    return true;
}

PackedDate DateFromField(FieldSpan field)
{
    if (field.length != 8) return 0;
    int64_t year, month, day;
    if (!DigitsValue(field.text, 4, &year) || !DigitsValue(field.text + 4, 2, &month) ||
        !DigitsValue(field.text + 6, 2, &day))
        return 0;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(static_cast<int>(year), static_cast<int>(month)))
        return 0;
    return PackDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

int MarketFromField(FieldSpan field)
{
    if (field.length < 1 || field.length > 2) return 0;
    switch (field.text[0]) {
    case 't':
        if (field.length == 1) return 4;
        switch (field.text[1]) {
        case 'p': return 1;
        case 's': return 2;
        case 'g': return 3;
        case '1': return 7;
        case '2': return 8;
        default: return 0;
        }
    case 'n': return 5;
    case 'i': return kMarketIndex;
    case 'm': return 9;
    case 'q': return 10;
    case 'o': return 11;
    case 'j': return 12;
    default: return 0;
    }
}

PackedStockCode FourDigitCode(int number)
{
    char text[8];
    snprintf(text, sizeof text, "%04d", number);
    return TextToStockCode(text);
}

// The digits after the "I" of an index code.
PackedStockCode IndexCodeFromDigits(const char* digits, int64_t length)
{
    int64_t number;
    if (length < 1 || length > kLongestIndexNumber || !DigitsValue(digits, length, &number)) return kInvalidStockCode;
    if (number == 1) return FourDigitCode(1050);
    if (number >= 101 && number <= 148) return FourDigitCode(static_cast<int>(number) + 950);
    if (length >= 3 && !memcmp(digits, "010", 3)) return FourDigitCode(1003);
    if (length >= 3 && !memcmp(digits, "011", 3)) return FourDigitCode(1004);
    return kInvalidStockCode;
}

PackedStockCode StockCodeFromField(FieldSpan field)
{
    if (field.length >= 1 && field.text[0] == 'I') return IndexCodeFromDigits(field.text + 1, field.length - 1);
    if (field.length != 4) return kInvalidStockCode;
    return PackCode(field.text[0], field.text[1], field.text[2], field.text[3]);
}

// Optional sign, then the digits of a value that fits 32 bits.
bool SignedDigits(FieldSpan field, int64_t* magnitude, bool* negative, const char** rest)
{
    field = TrimBlanks(field);
    if (field.length < 1 || field.length > kLongestNumberField) return false;
    *negative = field.text[0] == '-';
    if (field.text[0] == '-' || field.text[0] == '+') ++field.text, --field.length;
    int64_t digits = 0;
    while (digits < field.length && IsDigitChar(static_cast<unsigned char>(field.text[digits]))) ++digits;
    if (digits == 0) return false;
    DigitsValue(field.text, digits, magnitude);
    *rest = field.text + digits;
    return *rest == field.text + field.length || **rest == '.';
}

bool IntegerFromField(FieldSpan field, int32_t* out)
{
    int64_t magnitude;
    bool negative;
    const char* rest;
    field = TrimBlanks(field);
    if (!SignedDigits(field, &magnitude, &negative, &rest) || rest != field.text + field.length) return false;
    if (magnitude > INT32_MAX) return false;
    *out = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// An index's volume: a decimal number in shares, kept in thousands
// (truncated toward zero, which the integer part alone decides).
bool IndexVolumeFromField(FieldSpan field, int32_t* out)
{
    int64_t magnitude;
    bool negative;
    const char* rest;
    field = TrimBlanks(field);
    if (!SignedDigits(field, &magnitude, &negative, &rest)) return false;
    const char* end = field.text + field.length;
    if (rest < end) {   // a '.' and digits after it
        for (const char* c = rest + 1; c < end; ++c)
            if (!IsDigitChar(static_cast<unsigned char>(*c))) return false;
    }
    int64_t thousands = magnitude / 1000;
    if (thousands > INT32_MAX) return false;
    *out = static_cast<int32_t>(negative ? -thousands : thousands);
    return true;
}

// ------------------------------------------------------------ price lines

struct PriceLine {
    PackedStockCode code;
    int market;
    DailyBar bar;
};

enum class LineVerdict { Taken, Refused, Impossible, UnknownStock };

// Splits a line (without its CR) at ',' and TAB; returns the number of
// fields, of which the first kPriceListFields are stored.
int SplitPriceLine(const char* line, int64_t length, FieldSpan fields[kPriceListFields])
{
    int count = 0;
    int64_t start = 0;
    for (int64_t at = 0;; ++at) {
        if (at < length && !IsFieldSeparator(line[at])) continue;
        if (count < kPriceListFields) fields[count] = FieldSpan{line + start, at - start};
        ++count;
        if (at >= length) return count;
        start = at + 1;
    }
}

// The dates a source may hold: [first, latest]; first 0 for no lower bound.
struct SourcePeriod {
    PackedDate first;
    PackedDate latest;
};

LineVerdict ReadPriceLine(const char* line, int64_t length, SourcePeriod period, PriceLine* out, PriceRowFault* fault)
{
    FieldSpan fields[kPriceListFields];
    if (SplitPriceLine(line, length, fields) < kPriceListFields) return LineVerdict::Refused;
    out->bar.date = DateFromField(fields[0]);
    out->code = StockCodeFromField(fields[1]);
    out->market = MarketFromField(fields[2]);
    if (out->bar.date == 0 || !IsStockCodeInRange(out->code) || out->market == 0) return LineVerdict::Refused;
    out->code = MapIndexCode(out->code);
    DailyBar& bar = out->bar;
    bool numbers = IntegerFromField(fields[3], &bar.open) && IntegerFromField(fields[4], &bar.high) &&
                   IntegerFromField(fields[5], &bar.low) && IntegerFromField(fields[6], &bar.close) &&
                   (out->market == kMarketIndex ? IndexVolumeFromField(fields[7], &bar.volume)
                                                : IntegerFromField(fields[7], &bar.volume));
    if (!numbers) return LineVerdict::Refused;
    *fault = CheckDailyBar(bar, period.latest);
    // A day archive's rows of other days would rewrite bars that archive
    // has no say over.
    if (*fault == PriceRowFault::None && bar.date < period.first) *fault = PriceRowFault::OtherDate;
    if (*fault != PriceRowFault::None) return LineVerdict::Impossible;
    return FindStockIndex(out->code) < 0 ? LineVerdict::UnknownStock : LineVerdict::Taken;
}

uint16_t MarketBit(int market) { return static_cast<uint16_t>(1u << market); }

// A day already in the slot is replaced by a line of another market when
// that is the stock's main market or it has more volume; a new day is
// added while there is room. A second line of a market already read for
// the day puts the day in dispute. Returns the rows this line refused: 2
// when it started a dispute (it and the row taken before), 1 for a line of
// a day in dispute, else 0.
int PutIntoSlot(MonthSlot* slot, const PriceLine& line, int mainMarket)
{
    int count = std::clamp(slot->count, 0, kMonthSlotDays);
    const uint16_t market = MarketBit(line.market);
    for (int i = 0; i < count; ++i) {
        if (slot->bars[i].date != line.bar.date) continue;
        const uint32_t day = 1u << i;
        if (slot->disputed & day) return 1;
        if (slot->marketsSeen[i] & market) {
            slot->disputed |= day;
            return 2;
        }
        slot->marketsSeen[i] |= market;
        if (line.market == mainMarket || line.bar.volume > slot->bars[i].volume) slot->bars[i] = line.bar;
        return 0;
    }
    if (count < kMonthSlotDays) {
        slot->bars[count] = line.bar;
        slot->marketsSeen[count++] = market;
    }
    slot->count = count;
    return 0;
}

int TakePriceLine(const PriceLine& line, MonthSlots* slots)
{
    int index = FindStockIndex(line.code);
    StockInfoRecord& info = g_stockTable->records[index].info;
    if (info.market == 0) {
        info.market = static_cast<int16_t>(line.market);
        info.listedMarkets |= GetMarketFlag(line.market);
    }
    return PutIntoSlot(&slots->slots[index], line, info.market);
}

// The days in dispute leave the slot, the others keep their order.
void DropDisputedDays(MonthSlot* slot)
{
    if (!slot->disputed) return;
    int kept = 0;
    const int count = std::clamp(slot->count, 0, kMonthSlotDays);
    for (int i = 0; i < count; ++i) {
        if (slot->disputed & (1u << i)) continue;
        slot->bars[kept] = slot->bars[i];
        slot->marketsSeen[kept++] = slot->marketsSeen[i];
    }
    slot->count = kept;
    slot->disputed = 0;
}

// Lines end in CR, LF or CR LF: servers send all three.
int64_t LineLengthAt(const char* line, int64_t rest)
{
    int64_t length = 0;
    while (length < rest && line[length] != '\r' && line[length] != '\n') ++length;
    return length;
}

int64_t PastLineEnd(const char* text, int64_t len, int64_t end)
{
    if (end < len && text[end] == '\r') ++end;
    if (end < len && text[end] == '\n') ++end;
    return end;
}

void CountImpossibleRows(PriceRowFault fault, int rows, PackedDate date, PriceListCounts* found)
{
    if (rows <= 0) return;
    if (found->impossibleRows == 0) found->firstImpossibleDate = date;
    found->impossibleRows += rows;
    found->byFault[static_cast<int>(fault)] += rows;
}

int StocksInTable() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

// ------------------------------------------------------------------ merge

// Fill at k: a bar without a close takes the close before it, and a bar
// with any price below one yen takes its close for open, high and low.
void FillBar(DailyBar* bar, const DailyBar* before)
{
    if (before && bar->close < 1) bar->open = bar->high = bar->low = bar->close = before->close;
    if (bar->open < 1 || bar->high < 1 || bar->low < 1) bar->open = bar->high = bar->low = bar->close;
}

void FillAt(PriceSeries* series, int k) { FillBar(&series->bars[k], k >= 1 ? &series->bars[k - 1] : nullptr); }

int32_t TimesThousand(int32_t price)
{
    int64_t value = static_cast<int64_t>(price) * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A live quote of a stock that trades above 80,000 yen may arrive in
// thousands of yen: its prices are multiplied back.
void FixThousandsAgainst(DailyBar* bar, const PriceSeries* series, int k, int live)
{
    if (!live || k < 0 || k >= series->count) return;
    if (series->bars[k].close <= kThousandsCheckClose || bar->close < 1 || bar->close > 999) return;
    bar->open = TimesThousand(bar->open);
    bar->high = TimesThousand(bar->high);
    bar->low = TimesThousand(bar->low);
    bar->close = TimesThousand(bar->close);
}

void DropOldestBars(PriceSeries* series, int upTo)
{
    if (upTo > 0) memmove(series->bars, series->bars + 1, sizeof(DailyBar) * static_cast<size_t>(upTo));
}

bool AppendBar(DailyBar* bar, PriceSeries* series, int live)
{
    int n = series->count;
    FixThousandsAgainst(bar, series, n - 1, live);
    DailyBar stored = *bar;
    FillBar(&stored, &series->bars[n - 1]);
    if (stored.close < 1) return false;   // not kept: the oldest bar stays too
    if (n >= kMergedSeriesBarLimit) DropOldestBars(series, --n);
    series->bars[n] = stored;
    series->count = n + 1;
    return true;
}

bool ReplaceSameDay(DailyBar* bar, PriceSeries* series, int i, int live, int replaceWithoutVolume)
{
    if (live) {
        FixThousandsAgainst(bar, series, i - 1, live);
        if (HookedSpreadsheetLinkOpen() && bar->volume < series->bars[i].volume) {
            *bar = series->bars[i];
            return false;
        }
    } else if (bar->volume <= 0 && !replaceWithoutVolume) {
        return false;
    }
    series->bars[i] = *bar;
    FillAt(series, i);
    return true;
}

// The bar goes in before bars[i]. A full series makes room by dropping its
// oldest bar, unless the new bar would then have no close.
bool InsertBar(DailyBar* bar, PriceSeries* series, int i, int live)
{
    int n = series->count;
    if (i == 0 && bar->close <= 0) return false;
    if (n >= kMergedSeriesBarLimit) {
        DailyBar stored = *bar;
        FillBar(&stored, i >= 2 ? &series->bars[i - 1] : nullptr);
        if (stored.close < 1) return false;
        DropOldestBars(series, i - 1);
        FixThousandsAgainst(bar, series, i - 2, live);
        series->bars[i - 1] = *bar;
        FillAt(series, i - 1);
        return true;
    }
    memmove(series->bars + i + 1, series->bars + i, sizeof(DailyBar) * static_cast<size_t>(n - i));
    series->count = n + 1;
    FixThousandsAgainst(bar, series, i - 1, live);
    series->bars[i] = *bar;
    FillAt(series, i);
    return true;
}

// The first bar dated on or after date; searched from the end, where new
// bars land.
int FirstBarOnOrAfter(const PriceSeries* series, PackedDate date)
{
    int i = series->count;
    while (i > 0 && series->bars[i - 1].date >= date) --i;
    return i;
}

bool SeriesHoldsDate(const PriceSeries* series, PackedDate date)
{
    int i = FirstBarOnOrAfter(series, date);
    return i < series->count && series->bars[i].date == date;
}

// LastPriceDate rises only with days of the reference index that reached
// its series, so that the next download never skips a day that was
// dropped or never merged.
void RaiseLastPriceDate(const MonthSlot& slot, int count, const PriceSeries* series)
{
    for (int k = 0; k < count; ++k) {
        PackedDate date = slot.bars[k].date;
        if (date > g_settings.lastPriceDate && SeriesHoldsDate(series, date)) g_settings.lastPriceDate = date;
    }
}

// No bars came, yet the stock's file holds some: it could not be read
// (held by another program, damaged). Saving the new bars alone would
// replace its history.
bool HistoryUnreadable(PackedStockCode code, const PriceSeries* loaded)
{
    if (loaded->count > 0) return false;
    char path[kMaxPathBytes];
    MakeFullDailyFilePath(code, path, sizeof path);
    int64_t size = -1;
    return QueryFileSize(path, &size) == 0 && size > SeriesFileBytes(0);
}

void MergeSlotIntoStock(int index, const MonthSlot& slot, int count, PriceSeries* work)
{
    StockRecord& record = g_stockTable->records[index];
    PackedStockCode code = record.info.code;
    LoadDailySeries(code, work);
    if (HistoryUnreadable(code, work)) return;
    work->code = code;
    bool changed = false;
    PackedDate newest = 0;
    for (int k = 0; k < count; ++k) {
        DailyBar bar = slot.bars[k];
        newest = std::max(newest, bar.date);
        changed |= MergePriceRecord(&bar, work, 0, 0);
    }
    record.dailyBarCount = work->count;
    if (work->count > 0) {
        const DailyBar& last = work->bars[work->count - 1];
        if (newest >= last.date) {
            record.lastBarDate = last.date;
            record.staleMark = kLastBarFinished;
        }
        record.lastBar = last;
    } else {
        record.lastBarDate = 0;
        record.staleMark = 0;
        record.lastBar.close = 0;
    }
    if (code == kReferenceIndexCode) RaiseLastPriceDate(slot, count, work);
    if (changed) SaveDailySeries(code, work);
}

// --------------------------------------------------------------- files

const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    return name;
}

void ReportPriceFile(const char* format, const char* path, int number = 0)
{
    char text[512];
    snprintf(text, sizeof text, format, FileNameOf(path), number);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

bool StartsLikeZip(const char* path)
{
    uint32_t first = ReadFileFirstDword(path);
    for (uint32_t signature : kZipSignatures)
        if (first == signature) return true;
    return false;
}

// A file the import cannot use: into the open run's summary, else a box.
// A run's own download that was refused is removed as a stopped run's
// are: nothing of it may be read in later as if it had come whole.
void ReportUnusablePriceFile(const char* path, bool tooLarge)
{
    if (g_stockDbHooks.priceFileRefused && g_stockDbHooks.priceFileRefused(FileNameOf(path), tooLarge)) {
        PlatformDeleteFile(path);
        return;
    }
    constexpr int64_t kMegabyte = 1000000;
    if (tooLarge) ReportPriceFile(kTextPriceFileTooLarge, path, static_cast<int>((kMaxPriceListBytes + kMegabyte - 1) / kMegabyte));
    else ReportPriceFile(kTextDamagedPriceFile, path);
}

// The text of a price file: the first member of an archive (at most what a
// price list can hold), or the whole file when it is no archive. Null when
// it is neither (reported when asked).
char* LoadPriceText(const char* path, bool report, char* nameOut, int64_t* sizeOut, bool* zipped)
{
    *zipped = true;
    ZipEntryFault fault = ZipEntryFault::None;
    char* text = ReadFirstZipEntry(path, nameOut, sizeOut, kMaxPriceListBytes, &fault);
    if (text) return text;
    *zipped = false;
    int64_t size = -1;
    const bool sized = QueryFileSize(path, &size) == 0;
    const bool tooLarge = fault == ZipEntryFault::TooLarge || (sized && size > kMaxPriceListBytes);
    if (tooLarge || StartsLikeZip(path) || (sized && size == 0)) {
        if (report) ReportUnusablePriceFile(path, tooLarge);
        return nullptr;
    }
    text = LoadWholeFile(path, sizeOut, !report);
    if (text) snprintf(nameOut, kMaxPathBytes, "%s", FileNameOf(path));
    return text;
}

void ReportParseFindings(const char* path, const PriceListCounts& counts)
{
    if (counts.refusedLines > 0) ReportPriceFile(kTextRefusedPriceLines, path, counts.refusedLines);
    else if (counts.priceLines == 0) ReportPriceFile(kTextNoPriceLines, path);
}

// Every pass of a run parses a file again: only the reporting one counts.
void NoteImpossibleRows(const char* path, const PriceListCounts& counts)
{
    for (int kind = 1; kind < kPriceRowFaultKinds; ++kind)
        NoteRefusedRows(static_cast<PriceRowFault>(kind), counts.byFault[kind], counts.firstImpossibleDate,
                        FileNameOf(path));
}

// -------------------------------------------------------------- archives

bool EndsWithZip(const char* name)
{
    size_t length = strlen(name);
    if (length < 4) return false;
    const char* tail = name + length - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'z' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'p';
}

bool CollectArchive(const char* name, bool isFolder, void* context)
{
    PriceArchiveList* list = static_cast<PriceArchiveList*>(context);
    if (isFolder || !EndsWithZip(name) || strlen(name) + sizeof kPriceArchiveFolder + 1 > kMaxPathBytes) return true;
    snprintf(list->names[list->count++], kMaxPathBytes, "%s", name);
    return list->count < kMaxPriceArchives;
}

int CompareNamesFolded(const void* a, const void* b)
{
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    for (;; ++left, ++right) {
        int l = *left >= 'A' && *left <= 'Z' ? *left | 0x20 : *left;
        int r = *right >= 'A' && *right <= 'Z' ? *right | 0x20 : *right;
        if (l != r || l == 0) return l - r;
    }
}

}  // namespace

PackedDate ParseDateField(const char* buffer, int64_t len, int64_t* pos)
{
    return DateFromField(NextFieldSpan(buffer, len, pos));
}

int ParseMarketCode(const char* buffer, int64_t len, int64_t* pos)
{
    return MarketFromField(NextFieldSpan(buffer, len, pos));
}

PackedStockCode ParseStockCodeField(const char* buffer, int64_t len, int64_t* pos)
{
    return StockCodeFromField(NextFieldSpan(buffer, len, pos));
}

int32_t ParsePriceListText(const char* text, int64_t len, MonthSlots* slots, PriceListCounts* counts,
                           PackedDate sourceDate, PackedDate sourceFirstDate)
{
    PriceListCounts found = {};
    if (counts) *counts = found;
    if (!slots) return 0;
    SetProgressStepCount(static_cast<int>(std::min<int64_t>(len, INT32_MAX)));
    int stocks = StocksInTable();
    for (int i = 0; i < stocks; ++i) {
        slots->slots[i].count = 0;
        slots->slots[i].disputed = 0;
    }
    const SourcePeriod period = {sourceFirstDate, LatestPossibleDate(sourceDate)};
    // Servers save their lists with a byte-order mark, which would hide
    // the first row (the reference index, by which the price date moves).
    int64_t pos = ByteOrderMarkLength(text, len), nextProgress = kParseProgressStride;
    while (text && pos < len && !IsProgressCancelled()) {
        const char* lineStart = text + pos;
        const int64_t lineLength = LineLengthAt(lineStart, len - pos);
        if (IsDigitChar(static_cast<unsigned char>(*lineStart))) {
            ++found.priceLines;
            PriceLine line = {};
            PriceRowFault fault = PriceRowFault::None;
            switch (ReadPriceLine(lineStart, lineLength, period, &line, &fault)) {
            case LineVerdict::Taken:
                CountImpossibleRows(PriceRowFault::Duplicate, TakePriceLine(line, slots), line.bar.date, &found);
                break;
            case LineVerdict::Refused: ++found.refusedLines; break;
            case LineVerdict::Impossible: CountImpossibleRows(fault, 1, line.bar.date, &found); break;
            case LineVerdict::UnknownStock: ++found.unknownStocks; break;
            }
        }
        pos = PastLineEnd(text, len, pos + lineLength);
        if (pos >= nextProgress) {
            SetProgressStep(static_cast<int>(std::min<int64_t>(pos, INT32_MAX)));
            nextProgress = pos + kParseProgressStride;
        }
    }
    for (int i = 0; i < stocks; ++i) {
        DropDisputedDays(&slots->slots[i]);
        found.slotBars += slots->slots[i].count;
    }
    if (counts) *counts = found;
    NextProgressStage();
    return 0;
}

bool DailyHistoryUnreadable(PackedStockCode code, const PriceSeries* loaded) { return HistoryUnreadable(code, loaded); }

bool MergePriceRecord(DailyBar* bar, PriceSeries* series, int live, int replaceWithoutVolume)
{
    if (!bar || !series || series->count < 0 || series->count > kMaxDailyBars) return false;
    // The last guard of every path that merges bars: whatever its parser
    // let through that cannot be a price is counted for the run's report.
    if (RefuseImpossibleBar(*bar, LatestPossibleDate(0), series->code)) return false;
    if (series->code == kCode8303 && bar->date < kFirst8303Date) return false;
    int n = series->count;
    if (n == 0) {
        if (bar->close < 1) return false;
        series->bars[0] = *bar;
        series->count = 1;
        return true;
    }
    if (bar->date > series->bars[n - 1].date) return AppendBar(bar, series, live);
    if (n >= kMergedSeriesBarLimit && bar->date < series->bars[0].date) return false;
    int i = FirstBarOnOrAfter(series, bar->date);
    if (series->bars[i].date == bar->date) return ReplaceSameDay(bar, series, i, live, replaceWithoutVolume);
    return InsertBar(bar, series, i, live);
}

void MergeMonthSlots(const MonthSlots* slots)
{
    int stocks = StocksInTable();
    SetProgressStepCount(stocks);
    PriceSeries* work = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    // In time-back mode the series come cut at the time-back date: saving
    // them would cut the files.
    if (!work || !slots || IsTimeBackModeOn()) {
        free(work);
        BeepRefusal();
        NextProgressStage();
        return;
    }
    // Decided once: merging the first stock of an empty cache caches it.
    bool windowed = CountCachedDailySeries() > 0;
    for (int i = 0; i < stocks && !IsProgressCancelled(); ++i) {
        int count = std::clamp(slots->slots[i].count, 0, kMonthSlotDays);
        if (count > 0 && (!windowed || IsDailySeriesCached(i))) MergeSlotIntoStock(i, slots->slots[i], count, work);
        SetProgressStep(i + 1);
    }
    free(work);
    NextProgressStage();
}

int32_t ReadPriceFile(const char* path, bool report, bool* imported)
{
    if (imported) *imported = false;
    char name[kMaxPathBytes] = "";
    int64_t size = 0;
    bool zipped;
    char* text = LoadPriceText(path, report, name, &size, &zipped);
    if (!text) return IsProgressCancelled() ? 0 : 1;

    char line[kMaxPathBytes + 64];
    snprintf(line, sizeof line, kTextReadingPriceFile, name);
    SetProgressDetailText(line);
    MonthSlots* slots = static_cast<MonthSlots*>(calloc(1, sizeof(MonthSlots)));
    if (!slots) {
        zipped ? FreeZipEntry(text) : FreeWholeFile(text);
        BeepRefusal();
        return 0;
    }
    PriceListCounts counts = {};
    const char* fileName = FileNameOf(path);
    ParsePriceListText(text, size, slots, &counts, ArchiveDateOfName(fileName), ArchiveFirstDateOfName(fileName));
    bool cancelled = IsProgressCancelled();
    if (!cancelled) {
        MergeMonthSlots(slots);
        g_settings.pricesRead = 1;
        if (report) {
            ReportParseFindings(path, counts);
            NoteImpossibleRows(path, counts);
        }
        if (imported) *imported = true;
    }
    free(slots);
    zipped ? FreeZipEntry(text) : FreeWholeFile(text);
    return IsProgressCancelled() ? 0 : 1;
}


int32_t ReadPriceZipFile(const char* path) { return ReadPriceFile(path, true, nullptr); }

PriceArchiveList* ListPriceArchives()
{
    PriceArchiveList* list = static_cast<PriceArchiveList*>(calloc(1, sizeof(PriceArchiveList)));
    if (!list) return nullptr;
    char folder[kMaxPathBytes];
    if (JoinPath(folder, sizeof folder, GetDataRoot(), kPriceArchiveFolder))
        PlatformListFolder(folder, CollectArchive, list);
    qsort(list->names, static_cast<size_t>(list->count), kMaxPathBytes, CompareNamesFolded);
    return list;
}

void PriceArchivePath(const PriceArchiveList& list, int i, char* out)
{
    snprintf(out, kMaxPathBytes, "%s\\%s", kPriceArchiveFolder, list.names[i]);
}

int ReadArchivesOnce(PriceArchiveList* list)
{
    int imported = 0;
    for (int i = 0; i < list->count; ++i) {
        char path[kMaxPathBytes];
        PriceArchivePath(*list, i, path);
        int32_t goOn = ReadPriceFile(path, true, &list->imported[i]);
        if (list->imported[i]) ++imported;
        if (!goOn) break;
    }
    return imported;
}

