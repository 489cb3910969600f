// The split list and the stock master as the downloads bring them. Both
// texts are read line by line inside their length: a field never runs past
// its line, and a last line without a line end or with fields missing ends
// the walk like any other.
#include "stockdb/InfoTextImport.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/InfoTextImportTexts.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceImport.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kSplitLineFields = 3;          // ex-date, code, ratio
constexpr int kMasterRowFields = 9;          // code, market, kind, reading, name, short name, sector, (ignored), unit
constexpr int kFieldCopyBytes = 256;         // longer fields are cut; no kept field is that long
constexpr double kMaxSplitRatio = 10000.0;   // shares after the split per old share, exclusive
constexpr char kCreatingKind[] = "vmvs";     // the only kind of row that makes a master record
constexpr int64_t kSplitAnnouncementDays = 366;

struct Span {
    const char* text;
    int64_t length;
};

struct LineWalk {
    const char* text;
    int64_t length;
    int64_t pos;
};

// The next line (without its CR); false at the end of the text.
bool NextLine(LineWalk* walk, Span* line)
{
    if (walk->pos >= walk->length) return false;
    const char* start = walk->text + walk->pos;
    const int64_t rest = walk->length - walk->pos;
    const void* cr = memchr(start, '\r', static_cast<size_t>(rest));
    const int64_t lineLength = cr ? static_cast<const char*>(cr) - start : rest;
    *line = Span{start, lineLength};
    walk->pos += lineLength + 1;
    return true;
}

// Splits a line at ',' and TAB into at most max fields; returns how many
// were found (a line has at least one, perhaps empty).
int SplitFields(Span line, Span* fields, int max)
{
    int count = 0;
    int64_t start = 0;
    for (int64_t at = 0; count < max; ++at) {
        if (at < line.length && line.text[at] != ',' && line.text[at] != '\t') continue;
        fields[count++] = Span{line.text + start, at - start};
        if (at >= line.length) break;
        start = at + 1;
    }
    return count;
}

// The field as a zero-terminated string (cut at kFieldCopyBytes - 1 bytes).
void CopyField(Span field, char (&out)[kFieldCopyBytes])
{
    const size_t length = static_cast<size_t>(std::min<int64_t>(field.length, kFieldCopyBytes - 1));
    memcpy(out, field.text, length);
    out[length] = 0;
}

bool FieldIs(Span field, const char* word)
{
    return field.length == static_cast<int64_t>(strlen(word)) && memcmp(field.text, word, strlen(word)) == 0;
}

PackedStockCode CodeOfField(Span field)
{
    int64_t pos = 0;
    return ParseStockCodeField(field.text, field.length, &pos);
}

// An optional sign and digits only, within the 16 bits of the record.
bool Int16OfField(Span field, int16_t* out)
{
    int64_t at = 0;
    const bool negative = field.length > 0 && field.text[0] == '-';
    if (field.length > 0 && (field.text[0] == '-' || field.text[0] == '+')) ++at;
    if (at >= field.length) return false;
    int64_t value = 0;
    for (; at < field.length; ++at) {
        if (!IsDigitChar(static_cast<unsigned char>(field.text[at]))) return false;
        value = std::min<int64_t>(value * 10 + (field.text[at] - '0'), int64_t{1} << 20);
    }
    if (negative) value = -value;
    if (value < INT16_MIN || value > INT16_MAX) return false;
    *out = static_cast<int16_t>(value);
    return true;
}

// Eight digits yyyymmdd naming a calendar day; 0 otherwise.
PackedDate DateOfNumberField(Span field)
{
    if (field.length != 8) return 0;
    int64_t number = 0;
    for (int64_t at = 0; at < field.length; ++at) {
        if (!IsDigitChar(static_cast<unsigned char>(field.text[at]))) return 0;
        number = number * 10 + (field.text[at] - '0');
    }
    const int year = static_cast<int>(number / 10000), month = static_cast<int>(number / 100 % 100);
    const int day = static_cast<int>(number % 100);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
    return PackDate(year, month, day);
}

// A decimal ratio written whole (blanks around it allowed); NaN otherwise.
double RatioOfField(Span field)
{
    char copy[kFieldCopyBytes];
    CopyField(field, copy);
    char* end = nullptr;
    const double ratio = strtod(copy, &end);
    if (end == copy) return NAN;
    while (*end == ' ') ++end;
    return *end ? NAN : ratio;
}

// Text of a record field: at most size - 1 bytes, cut at a whole character;
// a lead byte that the field ends on (half a character) is dropped.
void CopyTextField(Span field, char* out, size_t size)
{
    char copy[kFieldCopyBytes];
    CopyField(field, copy);
    size_t at = 0;
    while (copy[at]) {
        if (!IsLeadByte932(static_cast<unsigned char>(copy[at]))) ++at;
        else if (copy[at + 1]) at += 2;
        else copy[at] = 0;
    }
    CopyCp932Cut(copy, out, size);
}

// The text is processed already when its copy holds the same bytes.
bool IsProcessedAlready(const char* copyPath, const char* text, int64_t length, bool force)
{
    return !force && FileEqualsBuffer(copyPath, text, length) == 1;
}

void KeepProcessedCopy(const char* copyPath, const char* text, int64_t length)
{
    MakeDataRootCurrent();
    PlatformCreateFolder(kProcessedFolder);   // an existing folder is no failure here
    WriteWholeFile(copyPath, text, length);
}

void SkipByteOrderMark(char** text, int64_t* length)
{
    const int64_t mark = ByteOrderMarkLength(*text, *length);
    *text += mark;
    *length -= mark;
}

// A new split list or master makes every stored indicator value stale.
void RaiseRecalculationMarks()
{
    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
}

// ------------------------------------------------------------- split list

// A split row of a stock and a day that cannot be a split (its ratio, an
// ex-date beyond latest) is refused and counted.
bool ReadSplitLine(Span line, PackedDate latest, SplitRecord* out)
{
    if (line.length < 1 || !IsDigitChar(static_cast<unsigned char>(line.text[0]))) return false;
    Span fields[kSplitLineFields];
    if (SplitFields(line, fields, kSplitLineFields) < kSplitLineFields) return false;
    const PackedDate date = DateOfNumberField(fields[0]);
    const PackedStockCode code = CodeOfField(fields[1]);
    const double ratio = RatioOfField(fields[2]);
    if (!date || !IsStockCodeInRange(code)) return false;
    const PriceRowFault fault = !(ratio > 0.0 && ratio < kMaxSplitRatio) ? PriceRowFault::SplitRatio
                                : date > latest                         ? PriceRowFault::FutureDate
                                                                        : PriceRowFault::None;
    if (fault != PriceRowFault::None) {
        NoteRefusedRow(fault, date, kSplitListText);
        return false;
    }
    *out = SplitRecord{date, code, static_cast<int32_t>(std::trunc((ratio - 1.0) * 100.0))};
    return true;
}

// The list's own date: the first line's eight digits (0 when it has none).
PackedDate SplitListDate(const char* text, int64_t length)
{
    LineWalk walk = {text, length, 0};
    Span line, fields[1];
    if (!NextLine(&walk, &line)) return 0;
    SplitFields(line, fields, 1);
    return DateOfNumberField(fields[0]);
}

// Splits are announced ahead of their ex-dates, but not by years: rows
// further ahead of the list's date than this cannot be splits.
PackedDate LatestSplitDate(PackedDate listDate)
{
    return DateOfDayNumber(DayNumberOfDate(LatestPossibleDate(listDate)) + kSplitAnnouncementDays);
}

void ReadSplitList(const char* text, int64_t length, SplitTable* table)
{
    const PackedDate latest = LatestSplitDate(SplitListDate(text, length));
    LineWalk walk = {text, length, 0};
    Span line;
    while (table->count < kMaxSplitRecords && NextLine(&walk, &line))
        if (ReadSplitLine(line, latest, &table->records[table->count])) ++table->count;
}

// A list dated after today cannot be: none of it replaces the table.
bool IsSplitListFromTheFuture(const char* text, int64_t length)
{
    const PackedDate listDate = SplitListDate(text, length);
    if (listDate <= GetTodayPacked()) return false;
    NoteRefusedRows(PriceRowFault::FutureDate, static_cast<int32_t>(CountLines(text, length)), listDate,
                    kSplitListText);
    return true;
}

int64_t SplitTableBytes(const SplitTable* table)
{
    return static_cast<int64_t>(offsetof(SplitTable, records)) + static_cast<int64_t>(sizeof(SplitRecord)) * table->count;
}

// ----------------------------------------------------------- stock master

struct MasterRow {
    PackedStockCode code;
    int market;
    Span fields[kMasterRowFields];
    int fieldCount;
};

// Code and market of a row; false when either is not taken.
bool ReadMasterRow(Span line, MasterRow* row)
{
    row->fieldCount = SplitFields(line, row->fields, kMasterRowFields);
    row->code = MapIndexCode(CodeOfField(row->fields[0]));
    if (!IsStockCodeInRange(row->code) || row->fieldCount < 2) return false;
    row->market = MarketOfWord(row->fields[1].text, row->fields[1].length);
    return row->market != 0;
}

// The record of a "vmvs" row; false when a field is missing or out of range.
bool MasterRecordOfRow(const MasterRow& row, StockInfoRecord* record)
{
    if (row.fieldCount < kMasterRowFields || !FieldIs(row.fields[2], kCreatingKind)) return false;
    int16_t sector = 0, unit = 0;
    if (!Int16OfField(row.fields[6], &sector) || !Int16OfField(row.fields[8], &unit)) return false;
    memset(record, 0, sizeof *record);
    record->code = row.code;
    CopyTextField(row.fields[3], record->reading, sizeof record->reading);
    CopyTextField(row.fields[4], record->name, sizeof record->name);
    CopyTextField(row.fields[5], record->shortName, sizeof record->shortName);
    record->market = static_cast<int16_t>(row.market);
    record->sector = sector;
    record->tradingUnit = unit;
    return true;
}

void ReadMasterRecords(const char* text, int64_t length, StockInfoFile* image)
{
    LineWalk walk = {text, length, 0};
    Span line;
    MasterRow row;
    while (image->count < kMaxStocks && NextLine(&walk, &line))
        if (ReadMasterRow(line, &row) && MasterRecordOfRow(row, &image->records[image->count])) ++image->count;
}

// Every row of a known market lists its code there: the bit goes to every
// record of that code. The records are looked up through a sorted index,
// so the pass costs rows x log(records).
void AddListedMarkets(const char* text, int64_t length, StockInfoFile* image)
{
    std::vector<std::pair<PackedStockCode, int>> byCode(static_cast<size_t>(image->count));
    for (int i = 0; i < image->count; ++i) byCode[i] = {image->records[i].code, i};
    std::sort(byCode.begin(), byCode.end());
    LineWalk walk = {text, length, 0};
    Span line;
    MasterRow row;
    NextLine(&walk, &line);   // the list's date
    while (NextLine(&walk, &line)) {
        if (!ReadMasterRow(line, &row)) continue;
        auto first = std::lower_bound(byCode.begin(), byCode.end(), std::pair<PackedStockCode, int>{row.code, -1});
        for (auto at = first; at != byCode.end() && at->first == row.code; ++at)
            image->records[at->second].listedMarkets |= GetMarketFlag(row.market);
    }
}

// Prices after the previous master may belong to codes that the new one
// renamed or moved: the next download starts again from that master's day.
void LowerLastPriceDateToPreviousMaster()
{
    const PackedDate previous = g_settings.stockInfoDate;
    if (g_settings.lastPriceDate <= previous) return;
    g_settings.lastPriceDate = DateYear(previous) < DateYear(kEarliestPriceDownloadDate) ? kEarliestPriceDownloadDate : previous;
}

uint32_t ProcessDownloadedText(const char* path, uint32_t (*process)(char*, int64_t, bool), bool force)
{
    int64_t size = 0;
    char* text = LoadWholeFile(path, &size, true);
    if (!text) return 0;
    const uint32_t done = process(text, size, force);
    FreeWholeFile(text);
    return done;
}

}  // namespace

int MarketOfWord(const char* word, int64_t length)
{
    static constexpr const char* kWords[] = {"tp", "ts", "tg", "t", "n", "i", "t1", "t2", "m", "q", "o", "j"};
    for (int market = 1; market <= 12; ++market)
        if (FieldIs(Span{word, length}, kWords[market - 1])) return market;
    return 0;
}

int FindStockIndexForValidCode(PackedStockCode code) { return IsStockCodeInRange(code) ? FindStockIndex(code) : -1; }

int32_t FileEqualsBuffer(const char* path, const void* buffer, int64_t length)
{
    int64_t size = 0;
    if (QueryFileSize(path, &size) != 0 || size != length) return 0;
    char* bytes = static_cast<char*>(malloc(static_cast<size_t>(std::max<int64_t>(length, 1))));
    int64_t read = 0;
    const bool same = bytes && ReadFileInto(path, bytes, length, &read) == 0 && read == length &&
                      memcmp(bytes, buffer, static_cast<size_t>(length)) == 0;
    free(bytes);
    return same ? 1 : 0;
}

uint32_t ProcessSplitListText(char* text, int64_t length, bool force)
{
    if (!text || length <= 0) return 0;
    SkipByteOrderMark(&text, &length);
    LfToCr(text, length);
    if (CountLines(text, length) < kMinInfoTextLines) return 0;
    MakeDataRootCurrent();
    if (IsProcessedAlready(kProcessedSplitList, text, length, force)) return 0;
    if (IsSplitListFromTheFuture(text, length)) return 0;

    SplitTable* fresh = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
    if (!fresh) return 0;
    fresh->magic = kSplitTableMagic;
    ReadSplitList(text, length, fresh);
    // A list without one usable line is no list: the present one stays.
    int32_t error = 0;
    if (fresh->count > 0 && (error = WriteWholeFile(kSplitTableFile, fresh, SplitTableBytes(fresh))) == 0 && g_splitTable)
        memcpy(g_splitTable, fresh, static_cast<size_t>(SplitTableBytes(fresh)));
    const bool written = fresh->count > 0 && error == 0;
    free(fresh);
    if (error) ShowErrorCodeBox(GetMainWindowRef(), error);
    if (!written) return 0;

    g_settings.splitListDate = GetTodayPacked();
    g_settings.splitListUpdateFlag = 0;
    RaiseRecalculationMarks();
    KeepProcessedCopy(kProcessedSplitList, text, length);
    return 1;
}

uint32_t ProcessStockMasterText(char* text, int64_t length, bool force)
{
    if (!text || length <= 0) return 0;
    SkipByteOrderMark(&text, &length);
    LfToCr(text, length);
    if (CountLines(text, length) < kMinInfoTextLines) return 0;
    MakeDataRootCurrent();
    if (IsProcessedAlready(kProcessedStockMaster, text, length, force)) return 0;

    StockInfoFile* image = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!image) {
        ShowMessageText(GetMainWindowRef(), kTextMasterOutOfMemory, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return 0;
    }
    ReadMasterRecords(text, length, image);
    AddListedMarkets(text, length, image);
    // The merge refuses a master this small: nothing may change then.
    int32_t error = 0;
    if (image->count >= kMinimumMasterRecords && (error = WriteWholeFile(kStockInfoFile, image, sizeof(StockInfoFile))) == 0)
        MergeStockInfo(image);
    const bool written = image->count >= kMinimumMasterRecords && error == 0;
    free(image);
    if (error) ShowErrorCodeBox(GetMainWindowRef(), error);
    if (!written) return 0;

    LowerLastPriceDateToPreviousMaster();
    g_settings.stockInfoDate = GetTodayPacked();
    g_settings.stockInfoUpdateFlag = 0;
    RaiseRecalculationMarks();
    KeepProcessedCopy(kProcessedStockMaster, text, length);
    return 1;
}

void ProcessDownloadedStockInfoFiles(bool* splitDone, bool* masterDone, bool force)
{
    *splitDone = false;
    *masterDone = false;
    MakeDataRootCurrent();
    *splitDone = ProcessDownloadedText(kSplitListText, ProcessSplitListText, force) != 0;
    *masterDone = ProcessDownloadedText(kStockMasterText, ProcessStockMasterText, force) != 0;
}
