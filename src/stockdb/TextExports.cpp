/*
 * Turns the split table and the stock master into comma-separated lines and back. An export sizes
 * its buffer with the room function, formats into it and writes the result in one go. An import
 * cuts the text into lines and fields, which are views into the caller's buffer, checks a row
 * completely before taking it and skips rows that fail. The split import goes through the live
 * table g_splitTable, with a copy to go back to; the master import builds a fresh image and writes
 * only the file. Two small helpers for downloaded data stand at the end.
 */
#include "stockdb/TextExports.h"

#include "platform/Platform.h"
#include "stockdb/CsvText.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceImport.h"
#include "stockdb/TextExportsTexts.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Longest line of a record: "year,month,day,code,q.rr" with every number
// at its widest, and the master's three texts at their full size.
constexpr int64_t kSplitLineRoom = 64;
// 196 bytes in all: the code, the three texts, then 32 for four numbers, of which a 16-bit one
// takes at most six characters, and 16 for the seven commas and CR LF.
constexpr int64_t kMasterLineRoom = 4 + 64 + 64 + 16 + 4 * 8 + 16;
constexpr int kMaxFields = 12;
constexpr int kFieldBytes = 256;

// A view into the text being parsed: not ended by a zero, and valid only while that text is.
struct Field {
    const char* start;
    int64_t length;
};

// The next line of the text (CR, LF or CR LF ends it); false at the end.
bool NextLine(const char* text, int64_t len, int64_t* pos, Field* line)
{
    if (*pos >= len) return false;
    const int64_t start = *pos;
    int64_t at = start;
    while (at < len && text[at] != '\r' && text[at] != '\n') ++at;
    *line = {text + start, at - start};
    // CR is taken first and then one LF, so CR LF is a single end, while two LFs in a row give an
    // empty line between them. A call that returns true has moved *pos forward, so the callers'
    // loops end.
    if (at < len && text[at] == '\r') ++at;
    if (at < len && text[at] == '\n' && (at == start || text[at - 1] != '\n')) ++at;
    *pos = at;
    return true;
}

// Commas and tabs both separate, and quotes have no meaning, so a text cannot contain either
// character. Empty fields count: "a,,b" gives three. Once maxFields are filled the rest of the
// line is ignored.
int SplitFields(const Field& line, Field* fields, int maxFields)
{
    int count = 0;
    int64_t start = 0;
    for (int64_t at = 0; at <= line.length && count < maxFields; ++at) {
        // The position just past the line acts as a closing separator, which yields the last
        // field; the length test comes first so that no byte there is read.
        if (at < line.length && line.start[at] != ',' && line.start[at] != '\t') continue;
        fields[count++] = {line.start + start, at - start};
        start = at + 1;
    }
    return count;
}

// Gives the parsers that need a closing zero a copy of their own. A longer field is cut to size -
// 1 bytes; size must be at least 1.
void CopyField(const Field& field, char* out, size_t size)
{
    const size_t n = std::min(static_cast<size_t>(field.length), size - 1);
    memcpy(out, field.start, n);
    out[n] = 0;
}

// Digits only, at most nine of them (no sign, no blanks).
bool ParseUnsigned(const Field& field, int32_t* value)
{
    // Nine digits reach 999,999,999 at most, so the sum below cannot overflow 32 bits.
    if (field.length < 1 || field.length > 9) return false;
    int32_t result = 0;
    for (int64_t i = 0; i < field.length; ++i) {
        const char c = field.start[i];
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

int32_t LenientNumber(const Field& field)
{
    char text[kFieldBytes];
    CopyField(field, text, sizeof text);
    return ParseLenientInt(text);
}

// Four characters '0'..'Z': a code that every text and file can carry.
bool IsFourCharacterCode(const Field& field, PackedStockCode* code)
{
    // The exact length also refuses codes with blanks around them. The bytes are tested as
    // unsigned, because code page 932 uses values above 127, which a signed char would make
    // negative.
    if (field.length != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (!IsCodeChar(static_cast<unsigned char>(field.start[i]))) return false;
    *code = PackCode(field.start[0], field.start[1], field.start[2], field.start[3]);
    return IsStockCodeInRange(*code);
}

// A four-character code, or "I" and a number as the pinfo.txt reader takes it.
PackedStockCode MasterRowCode(const Field& field)
{
    // The first letter decides: a field that starts with "I" goes to the index reader even when it
    // is four characters long, and is not tried as a plain code afterwards.
    PackedStockCode code = 0;
    if (field.length > 0 && field.start[0] == 'I') {
        char text[kFieldBytes];
        CopyField(field, text, sizeof text);
        int64_t pos = 0;
        const PackedStockCode mapped = ParseStockCodeField(text, static_cast<int64_t>(strlen(text)), &pos);
        return IsStockCodeInRange(mapped) ? mapped : kInvalidStockCode;
    }
    return IsFourCharacterCode(field, &code) ? code : kInvalidStockCode;
}

// The code and the name decide whether the row is taken; the four numbers are read leniently and
// do not refuse it. *record is cleared first, so on false it may be partly filled and must not be
// used.
bool ParseMasterRow(const Field& line, StockInfoRecord* record)
{
    Field fields[kMaxFields];
    if (SplitFields(line, fields, kMaxFields) < 8) return false;
    *record = {};
    record->code = MasterRowCode(fields[0]);
    if (!IsStockCodeInRange(record->code)) return false;
    char text[kFieldBytes];
    CopyField(fields[1], text, sizeof text);
    CopyCp932Cut(text, record->name, sizeof record->name);
    // A name that is empty, or that a zero byte cuts to nothing.
    if (!record->name[0]) return false;
    CopyField(fields[2], text, sizeof text);
    CopyCp932Cut(text, record->reading, sizeof record->reading);
    CopyField(fields[3], text, sizeof text);
    CopyCp932Cut(text, record->shortName, sizeof record->shortName);
    record->market = static_cast<int16_t>(LenientNumber(fields[4]));
    record->listedMarkets = static_cast<uint16_t>(LenientNumber(fields[5]));
    record->sector = static_cast<int16_t>(LenientNumber(fields[6]));
    record->tradingUnit = static_cast<int16_t>(LenientNumber(fields[7]));
    // For index codes the market and listed bits of the text are overruled, whatever the row says.
    if (IsIndexRangeCode(record->code)) {
        record->market = kIndexRecordMarket;
        record->listedMarkets = kIndexRecordListedBits;
    }
    return true;
}

bool ParseSplitLine(const Field& line, SplitRecord* record)
{
    // Turns away headings and empty lines before any splitting. A line that starts with a blank is
    // skipped too.
    if (line.length == 0 || line.start[0] < '0' || line.start[0] > '9') return false;
    Field fields[kMaxFields];
    if (SplitFields(line, fields, kMaxFields) < 5) return false;
    int32_t year = 0, month = 0, day = 0, ratio = 0;
    PackedStockCode code = 0;
    if (!ParseUnsigned(fields[0], &year) || !ParseUnsigned(fields[1], &month) || !ParseUnsigned(fields[2], &day))
        return false;
    // The month is checked before DaysInMonth is asked, so that function sees only 1 to 12.
    // 2024,2,29 passes, 2023,2,29 does not.
    if (year < 1900 || year > 2999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (!IsFourCharacterCode(fields[3], &code)) return false;
    char text[kFieldBytes];
    CopyField(fields[4], text, sizeof text);
    if (!ParseShareRatio(text, &ratio)) return false;
    *record = {PackDate(year, month, day), code, ratio};
    return true;
}

// length leaves out the zero that snprintf puts behind the text, so the file ends with the last CR
// LF.
int32_t WriteText(const char* path, const char* text, int64_t length)
{
    return WriteWholeFile(path, text, length);
}

}  // namespace

// --- Split list -------------------------------------------------------------------

int64_t SplitListTextRoom(int32_t count)
{
    // Header, CR LF, 64 bytes per record and the closing zero of snprintf: two records need 84 + 2
    // + 128 + 1 = 215. A negative count is taken as 0.
    return kSplitListHeaderBytes + 2 + kSplitLineRoom * std::clamp(count, 0, kMaxSplitRecords) + 1;
}

int64_t FormatSplitListText(const SplitTable* table, char* out, int64_t size)
{
    // The same clamp as in SplitListTextRoom, so the room tested below covers exactly the records
    // the loop visits.
    const int32_t count = std::clamp(table->count, 0, kMaxSplitRecords);
    const int64_t room = SplitListTextRoom(count);
    if (size < room) return room;
    int64_t at = snprintf(out, static_cast<size_t>(size), "%s\r\n", kSplitListTextHeader);
    for (int32_t i = 0; i < count; ++i) {
        const SplitRecord& record = table->records[i];
        // The price factor in per cent; q.rr truncated toward zero.
        const int64_t x = static_cast<int64_t>(record.ratio) + 100;
        // Ratio 50 makes x 150 and prints "1.50"; ratio -67 makes x 33 and prints "0.33". x is 64
        // bits wide so that adding 100 cannot overflow.
        const int64_t q = x / 100, rr = x - 100 * q;
        char code[5];
        StockCodeToBuffer(record.code, code);
        at += snprintf(out + at, static_cast<size_t>(size - at), "%d,%d,%d,%s,%lld.%02lld\r\n", DateYear(record.exDate),
                       DateMonth(record.exDate), DateDay(record.exDate), code, static_cast<long long>(q),
                       static_cast<long long>(rr < 0 ? -rr : rr));
    }
    return at;
}

// Works on the digits because binary fractions miss: 1.15 - 1 times 100 comes out just under 15
// and would be floored to 14. Here "1.15" gives whole 1 and hundredths 15, so 100 + 15 - 100 = 15.
// Blanks around the number are allowed, and *ratio is written only on success.
bool ParseShareRatio(const char* text, int32_t* ratio)
{
    const char* p = text;
    while (*p == ' ') ++p;
    int64_t whole = 0, hundredths = 0;
    int wholeDigits = 0, fractionDigits = 0;
    bool anyNonZero = false;
    for (; *p >= '0' && *p <= '9'; ++p, ++wholeDigits) {
        // Stops at a sixth digit, leading zeros included, which also keeps whole small. Five
        // digits pass here: "00012" is taken as 12, and "10000" falls to the range test below.
        if (wholeDigits >= 5) return false;   // 10000 and above
        whole = whole * 10 + (*p - '0');
        anyNonZero |= *p != '0';
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, ++fractionDigits) {
            // floor((r - 1) x 100) needs only the first two decimals; the
            // rest, never negative, cannot reach the next hundredth.
            if (fractionDigits < 2) hundredths = hundredths * 10 + (*p - '0');
            // Decimals beyond the second are not added to hundredths but are still looked at here
            // and must be digits.
            anyNonZero |= *p != '0';
        }
    }
    while (*p == ' ') ++p;
    // One digit on either side of the point is enough: ".5" and "5." are taken, "." is not.
    // Anything left after the trailing blanks refuses the text.
    if (*p != 0 || (wholeDigits == 0 && fractionDigits == 0) || !anyNonZero || whole >= 10000) return false;
    // A single decimal stands for tenths: "0.5" has read 5, which becomes 50 and gives -50.
    if (fractionDigits == 1) hundredths *= 10;
    // Below 0.01 share per share the per cent is -100: a price factor of
    // zero, which no split has and the adjustment would divide by.
    if (whole * 100 + hundredths == 0) return false;
    *ratio = static_cast<int32_t>(whole * 100 + hundredths - 100);
    return true;
}

// Records keep the order of the text and are neither sorted nor checked for duplicates. Entries
// beyond the returned count are left as they were.
int32_t ParseSplitListText(const char* text, int64_t len, SplitTable* out)
{
    out->magic = kSplitTableMagic;
    out->count = 0;
    int64_t pos = 0;
    Field line;
    // The count is tested before a line is read, so a full table ends the loop and the rest of the
    // text is ignored.
    while (out->count < kMaxSplitRecords && NextLine(text, len, &pos, &line)) {
        SplitRecord record;
        if (ParseSplitLine(line, &record)) out->records[out->count++] = record;
    }
    return out->count;
}

// --- Stock master -----------------------------------------------------------------

int64_t StockMasterTextRoom(int32_t count)
{
    return 128 + kMasterLineRoom * std::clamp(count, 0, kMaxStocks) + 1;
}

int64_t FormatStockMasterText(const StockInfoFile* master, char* out, int64_t size)
{
    const int32_t count = std::clamp(master->count, 0, kMaxStocks);
    const int64_t room = StockMasterTextRoom(count);
    if (size < room) return room;
    int64_t at = snprintf(out, static_cast<size_t>(size), "%s\r\n", kStockMasterTextHeader);
    for (int32_t i = 0; i < count; ++i) {
        const StockInfoRecord& record = master->records[i];
        char code[5];
        StockCodeToBuffer(record.code, code);
        // The precision bounds the three texts by their field sizes, because a text that fills its
        // field need not have a closing zero.
        at += snprintf(out + at, static_cast<size_t>(size - at), "%s,%.*s,%.*s,%.*s,%d,%d,%d,%d\r\n", code,
                       static_cast<int>(sizeof record.name), record.name, static_cast<int>(sizeof record.reading),
                       record.reading, static_cast<int>(sizeof record.shortName), record.shortName, record.market,
                       record.listedMarkets, record.sector, record.tradingUnit);
    }
    return at;
}

// Adds to what master already holds, so the caller decides between merging and starting empty.
// When a code comes twice in the text, the later row wins.
void ParseStockMasterText(StockInfoFile* master, const char* text, int64_t len)
{
    // The count may come from a file; it is brought into range before the search and the insertion
    // rely on it.
    master->count = std::clamp(master->count, 0, kMaxStocks);
    int64_t pos = 0;
    Field line;
    while (NextLine(text, len, &pos, &line)) {
        StockInfoRecord record;
        if (!ParseMasterRow(line, &record)) continue;
        int insertAt = 0;
        // On a miss the search leaves in insertAt the place that keeps the records in code order,
        // which later searches depend on.
        const int found = FindStockInfoRecord(master, record.code, &insertAt);
        if (found >= 0) {
            master->records[found] = record;
            continue;
        }
        InsertStockInfoRecord(master, insertAt, record);
    }
}

// --- The commands' file work ----------------------------------------------------------

int32_t ExportSplitListTextTo(const char* path)
{
    if (!g_splitTable) return kErrorNotEnoughMemory;
    const int64_t room = SplitListTextRoom(g_splitTable->count);
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(room)]);
    if (!text) return kErrorNotEnoughMemory;
    // The room was computed from the same count, so the return value is the text's length and not
    // a request for more room.
    const int64_t length = FormatSplitListText(g_splitTable, text.get(), room);
    return WriteText(path, text.get(), length);
}

int32_t ExportStockMasterTextTo(const char* path)
{
    // Starts as zeros, because ReadFileInto accepts a file shorter than the structure and leaves
    // the rest of it untouched.
    std::unique_ptr<StockInfoFile> master(new (std::nothrow) StockInfoFile());
    if (!master) return kErrorNotEnoughMemory;
    MakeDataRootCurrent();
    if (int32_t error = ReadFileInto(kStockInfoFile, master.get(), sizeof(StockInfoFile))) return error;
    // Converts the codes in this private copy before they are printed; stockinf.dat itself is not
    // rewritten.
    ConvertStockInfoCodes(master.get());
    const int64_t room = StockMasterTextRoom(master->count);
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(room)]);
    if (!text) return kErrorNotEnoughMemory;
    const int64_t length = FormatStockMasterText(master.get(), text.get(), room);
    return WriteText(path, text.get(), length);
}

TextImport ImportSplitListTextBytes(const char* text, int64_t len)
{
    // Both images are allocated before the live table is touched, so running out of memory changes
    // nothing.
    std::unique_ptr<SplitTable> image(new (std::nothrow) SplitTable());
    std::unique_ptr<SplitTable> previous(new (std::nothrow) SplitTable());
    if (!image || !previous || !g_splitTable) return TextImport::OutOfMemory;
    if (ParseSplitListText(text, len, image.get()) == 0) return TextImport::NothingUsable;
    *previous = *g_splitTable;
    *g_splitTable = *image;
    // SaveKenDat takes no table, so the new one has to be in g_splitTable before the call;
    // previous brings the old one back when the write fails.
    if (SaveKenDat() == 0) return TextImport::Done;
    *g_splitTable = *previous;
    return TextImport::WriteFailed;
}

// Starts from an empty image and not from the present file: a stock missing from the text is
// missing from the new stockinf.dat. The table in memory is not changed here.
TextImport ImportStockMasterTextBytes(const char* text, int64_t len)
{
    std::unique_ptr<StockInfoFile> master(new (std::nothrow) StockInfoFile());
    if (!master) return TextImport::OutOfMemory;
    ParseStockMasterText(master.get(), text, len);
    ConvertStockInfoCodes(master.get());
    if (master->count < kMinimumMasterRecords) return TextImport::TooFewRecords;
    MakeDataRootCurrent();
    return WriteWholeFile(kStockInfoFile, master.get(), sizeof(StockInfoFile)) == 0 ? TextImport::Done
                                                                                     : TextImport::WriteFailed;
}

// --- Tools ----------------------------------------------------------------------------

namespace {
struct EmptyWalk {
    bool ok;
};
// Returns true even after a failure, so that one locked file does not keep the rest from being
// deleted. Subfolders are left alone, and a path too long to build counts as a file that stayed.
bool DeleteNewDataFile(const char* name, bool isFolder, void* context)
{
    if (isFolder) return true;
    char path[kMaxPathBytes];
    if (!JoinPath(path, sizeof path, kNewDataFolder, name) || PlatformDeleteFile(path) != 0)
        static_cast<EmptyWalk*>(context)->ok = false;
    return true;
}
}  // namespace

bool EmptyNewDataFolder()
{
    MakeDataRootCurrent();
    if (!PlatformFolderExists(kNewDataFolder)) PlatformCreateFolder(kNewDataFolder);
    EmptyWalk walk = {true};
    return PlatformListFolder(kNewDataFolder, DeleteNewDataFile, &walk) && walk.ok;
}

// Start with *pos at -1 to search from the first character; anything lower would read before the
// buffer. In "ab\r\ncd" that start finds CR at 2, takes the LF at 3 with it and leaves *pos at 4,
// the "c".
uint32_t SkipPastLineEnd(const char* buffer, int64_t* pos, int64_t length)
{
    if (*pos < -1) return 0;
    for (int64_t at = *pos + 1; at < length; ++at) {
        if (buffer[at] != '\r' && buffer[at] != '\n') continue;
        if (buffer[at] == '\r' && at + 1 < length && buffer[at + 1] == '\n') ++at;
        *pos = at + 1;
        return 1;
    }
    return 0;
}
