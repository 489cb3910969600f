#include "online/StockMasterTools.h"

#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/DataServiceCalls.h"
#include "online/PriceDownload.h"
#include "online/RssLink.h"
#include "online/StockMasterToolsTexts.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/CsvText.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceImport.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kFieldBytes = 256;

struct MarketWord {
    const char* word;
    int market;
};
// The order decides: a longer name is tried before the word it contains.
constexpr MarketWord kMarketWords[] = {
    {kTextWordMothers, 9},   {kTextWordHercules, 12}, {kTextWordJasdaq, 10},  {kTextWordOsaka, 11},
    {kTextWordOsaka1, 11},   {kTextWordOsaka2, 11},   {kTextWordNagoya, 5},   {kTextWordNagoya1, 5},
    {kTextWordNagoya2, 5},   {kTextWordTokyo1, 7},    {kTextWordTokyo2, 8},   {kTextWordPrime, 1},
    {kTextWordStandard, 2},  {kTextWordGrowth, 3},    {kTextWordIndex, 6},    {kTextWordTokyo, 4},
};

// --- The price list: the market of each code's row of greatest volume --------

struct PriceListMarket {
    PackedStockCode code;
    int32_t market;
    int64_t volume;
};

struct TextLine {
    int64_t start;
    int64_t end;   // the CR or LF that ends it, or the text's end
};

bool NextTextLine(const char* text, int64_t length, int64_t* pos, TextLine* line)
{
    while (*pos < length && (text[*pos] == '\r' || text[*pos] == '\n')) ++*pos;
    if (*pos >= length) return false;
    line->start = *pos;
    while (*pos < length && text[*pos] != '\r' && text[*pos] != '\n') ++*pos;
    line->end = *pos;
    return true;
}

// The next field of the line as a whole number; false when it holds no
// digits, holds anything after them, or lies outside [low, high].
bool ReadBoundedNumber(const char* text, const TextLine& line, int64_t* pos, int64_t low, int64_t high,
                       int64_t* value)
{
    char field[kFieldBytes];
    ReadCsvField(text, line.end, pos, field, sizeof field);
    const char* p = field;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > high + 1 && number > -low + 1) return false;
    }
    while (*p == ' ') ++p;
    if (*p) return false;
    number = negative ? -number : number;
    if (number < low || number > high) return false;
    *value = number;
    return true;
}

void SkipFields(const char* text, const TextLine& line, int64_t* pos, int count)
{
    char field[kFieldBytes];
    for (int i = 0; i < count; ++i) ReadCsvField(text, line.end, pos, field, sizeof field);
}

// One row of the price list: date, code, market, four prices, volume.
bool ReadPriceListRow(const char* text, const TextLine& line, PriceListMarket* row)
{
    if (text[line.start] < '0' || text[line.start] > '9') return false;
    int64_t pos = line.start;
    if (ParseDateField(text, line.end, &pos) == 0) return false;
    const PackedStockCode code = MapIndexCode(ParseStockCodeField(text, line.end, &pos));
    const int market = ParseMarketCode(text, line.end, &pos);
    if (!IsStockCodeInRange(code) || market == 0) return false;
    SkipFields(text, line, &pos, 4);
    int64_t volume = 0;
    if (!ReadBoundedNumber(text, line, &pos, 0, INT64_MAX / 16, &volume)) volume = 0;
    *row = {code, market, volume};
    return true;
}

bool ByCodeThenVolume(const PriceListMarket& a, const PriceListMarket& b)
{
    const int order = CompareStockCodes(a.code, b.code);
    return order != 0 ? order < 0 : a.volume > b.volume;
}

// The rows of the price list, one per code (the greatest volume), in code order.
struct PriceListMarkets {
    std::unique_ptr<PriceListMarket[]> rows;
    int64_t count = 0;
};

bool ReadPriceListMarkets(const char* text, int64_t length, PriceListMarkets* out)
{
    const int64_t capacity = CountLines(text, length) + 1;
    int64_t lineCount = 0;
    for (int64_t i = 0; i < length; ++i) lineCount += text[i] == '\n';
    const int64_t room = std::max(capacity, lineCount + 1);
    out->rows.reset(new (std::nothrow) PriceListMarket[static_cast<size_t>(room)]);
    if (!out->rows) return false;
    int64_t pos = 0;
    TextLine line;
    while (out->count < room && NextTextLine(text, length, &pos, &line))
        if (ReadPriceListRow(text, line, &out->rows[out->count])) ++out->count;
    PriceListMarket* rows = out->rows.get();
    std::sort(rows, rows + out->count, ByCodeThenVolume);
    const auto end = std::unique(rows, rows + out->count,
                                 [](const PriceListMarket& a, const PriceListMarket& b) { return a.code == b.code; });
    out->count = end - rows;
    return true;
}

int PriceListMarketOf(const PriceListMarkets& markets, PackedStockCode code)
{
    const PriceListMarket* rows = markets.rows.get();
    const PriceListMarket key{code, 0, INT64_MAX};
    const PriceListMarket* found = std::lower_bound(rows, rows + markets.count, key, ByCodeThenVolume);
    return found != rows + markets.count && found->code == code ? found->market : 0;
}

// --- The stock list -----------------------------------------------------------

struct StockListRow {
    PackedStockCode code;
    char name[kFieldBytes];
    char reading[kFieldBytes];
    int64_t numbers[3];
    bool numberFits[3];
};

bool ReadStockListRow(const char* text, const TextLine& line, StockListRow* row)
{
    int64_t pos = line.start;
    row->code = ParseStockCodeField(text, line.end, &pos);
    if (!IsStockCodeInRange(row->code)) return false;
    ReadCsvField(text, line.end, &pos, row->name, sizeof row->name);
    if (!row->name[0]) return false;
    ReadCsvField(text, line.end, &pos, row->reading, sizeof row->reading);
    constexpr int64_t kLimits[3][2] = {{0, UINT16_MAX}, {0, INT16_MAX}, {1, INT16_MAX}};
    for (int i = 0; i < 3; ++i)
        row->numberFits[i] = ReadBoundedNumber(text, line, &pos, kLimits[i][0], kLimits[i][1], &row->numbers[i]);
    return true;
}

void ApplyStockListRow(const StockListRow& row, StockInfoRecord* record)
{
    CopyCp932Cut(row.name, record->name, sizeof record->name);
    CopyCp932Cut(row.reading, record->reading, sizeof record->reading);
    if (row.numberFits[0]) record->listedMarkets = static_cast<uint16_t>(row.numbers[0]);
    if (row.numberFits[1]) record->sector = static_cast<int16_t>(row.numbers[1]);
    if (row.numberFits[2]) record->tradingUnit = static_cast<int16_t>(row.numbers[2]);
}

// The market of a stock new to the master; 0 leaves it out.
int NewStockMarket(const PriceListMarkets& markets, PackedStockCode code)
{
    if (IsIndexRangeCode(code)) return kIndexRecordMarket;
    const int market = PriceListMarketOf(markets, code);
    if (market != 0) return market;
    char detail[64];
    snprintf(detail, sizeof detail, kTextQuotePageProgress, StockCodeToText(code));
    SetProgressDetailText(detail);
    return LookUpStockMarketOnQuotePage(code);
}

void InsertNewStock(StockInfoFile* master, int insertAt, const StockListRow& row, int market)
{
    StockInfoRecord record{};
    record.code = row.code;
    record.market = static_cast<int16_t>(market);
    record.sector = kNewRecordSector;
    record.tradingUnit = kNewRecordTradingUnit;
    ApplyStockListRow(row, &record);
    InsertStockInfoRecord(master, insertAt, record);
}

void MergeStockListRow(StockInfoFile* master, const StockListRow& row, const PriceListMarkets& markets)
{
    int insertAt = 0;
    const int found = FindStockInfoRecord(master, row.code, &insertAt);
    if (found >= 0) {
        ApplyStockListRow(row, &master->records[found]);
        return;
    }
    if (master->count >= kMaxStocks) return;
    const int market = NewStockMarket(markets, row.code);
    if (market != 0) InsertNewStock(master, insertAt, row, market);
}

// --- The command ----------------------------------------------------------------

void TellWithError(const char* format, uint32_t error)
{
    char reason[512] = "";
    if (error != 0) FormatErrorNumber(reason, sizeof reason, error);
    char text[1024];
    snprintf(text, sizeof text, format, reason);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconStop);
}

struct ZipBlock {
    char* block = nullptr;
    ~ZipBlock() { FreeZipEntry(block); }
};
struct FileBlock {
    char* block = nullptr;
    ~FileBlock() { FreeWholeFile(block); }
};

bool FetchLastDayPriceList(ZipBlock* list, int64_t* size)
{
    const PackedDate day = g_settings.lastPriceDate;
    char path[64];
    snprintf(path, sizeof path, kDayPriceListPath, DateYear(day), DateYear(day), DateMonth(day), DateDay(day));
    uint32_t length = 0, error = 0;
    const uint8_t* body =
        g_dataServiceCalls.getClassic(ClassicServiceUser(), ClassicServicePassword(), path, &length, &error);
    if (body) list->block = ReadZipFromMemory(body, length, size, kMaxPriceListBytes);
    if (list->block) return true;
    TellWithError(kTextNoPriceList, body ? 0 : error);
    return false;
}

// The current master: empty when there is no file; false when a file is
// there but cannot be read or holds no master, which the rebuild must not
// replace.
bool ReadCurrentMaster(StockInfoFile* master)
{
    memset(master, 0, sizeof *master);
    MakeDataRootCurrent();
    if (!PlatformFileExists(kStockInfoFile)) return true;
    int32_t error = ReadFileInto(kStockInfoFile, master, sizeof *master);
    if (error == 0 && (master->count < 0 || master->count > kMaxStocks)) error = kFileTooLarge;
    if (error == 0) {
        ConvertStockInfoCodes(master);
        return true;
    }
    memset(master, 0, sizeof *master);
    TellWithError(kTextMasterUnreadable, error == kFileTooLarge ? 13u : static_cast<uint32_t>(error));
    return false;
}

// The stock list: the first member of a zip, or the file as it is.
char* LoadStockList(const char* path, ZipBlock* zip, FileBlock* file, int64_t* size)
{
    char entryName[kMaxPathBytes + 8];
    zip->block = ReadFirstZipEntry(path, entryName, size, kMaxZipEntryBytes);
    if (zip->block) return zip->block;
    file->block = LoadWholeFile(path, size, false);
    return file->block;
}

MasterRebuild WriteAndReload(const StockInfoFile* master)
{
    MakeDataRootCurrent();
    if (const int32_t error = WriteWholeFile(kStockInfoFile, master, sizeof *master)) {
        TellWithError(kTextMasterWriteFailed, static_cast<uint32_t>(error));
        return MasterRebuild::WriteFailed;
    }
    // The merge stops the broker's threads while records move; the link's
    // rows name table indices, which moved.
    ReloadStockInfo();
    if (IsRssLinkOpen()) RebuildRssRanking();
    return MasterRebuild::Done;
}

}  // namespace

StockMasterToolCalls g_stockMasterToolCalls = DefaultStockMasterToolCalls();

int FindMarketInQuotePage(const char* text, int64_t length)
{
    int64_t end = 0;
    if (FindTextForward(kTextQuotePageEnd, text, &end, length)) length = end;
    for (const MarketWord& word : kMarketWords) {
        int64_t at = 0;
        if (FindTextForward(word.word, text, &at, length)) return word.market;
    }
    return 0;
}

int LookUpStockMarketOnQuotePage(PackedStockCode code)
{
    if (!g_stockMasterToolCalls.downloadQuotePage) return 0;
    char path[32];
    snprintf(path, sizeof path, kQuotePagePath, StockCodeToText(code));
    uint32_t length = 0, error = 0;
    const uint8_t* page = g_stockMasterToolCalls.downloadQuotePage(path, &length, &error);
    if (!page) {
        // A stop of the user ends the rebuild quietly: its caller sees the
        // flag and writes nothing.
        if (error == kNetErrorStopped || IsProgressCancelled()) return 0;
        char reason[512] = "";
        FormatFailureCause(error, reason, sizeof reason);
        char text[1024];
        snprintf(text, sizeof text, kTextQuotePageFailed, StockCodeToText(code), reason);
        ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconStop);
        return 0;
    }
    return FindMarketInQuotePage(reinterpret_cast<const char*>(page), length);
}

void MarkIndexRecords(StockInfoFile* master)
{
    for (int i = 0; i < std::clamp(master->count, 0, kMaxStocks); ++i) {
        StockInfoRecord& record = master->records[i];
        if (!IsIndexRangeCode(record.code)) continue;
        record.market = kIndexRecordMarket;
        record.listedMarkets = kIndexRecordListedBits;
    }
}

bool ParseLastDayPriceList(StockInfoFile* master, const char* stockListText, int64_t length,
                           const char* priceListText, int64_t priceListLength)
{
    master->count = std::clamp(master->count, 0, kMaxStocks);
    PriceListMarkets markets;
    if (!ReadPriceListMarkets(priceListText, priceListLength, &markets)) return false;
    ClearProgressCancel();
    OpenProgressWindow(nullptr, true, 0, 1);
    SetProgressText(kTextMasterProgress);
    SetProgressStepCount(static_cast<int>(std::min<int64_t>(CountLines(stockListText, length), INT32_MAX)));
    int64_t pos = 0;
    TextLine line;
    std::unique_ptr<StockListRow> row(new (std::nothrow) StockListRow());
    while (row && !IsProgressCancelled() && NextTextLine(stockListText, length, &pos, &line)) {
        AdvanceProgressStep(1);
        if (ReadStockListRow(stockListText, line, row.get())) MergeStockListRow(master, *row, markets);
    }
    const bool cancelled = IsProgressCancelled();
    CloseProgressWindow();
    return row && !cancelled;
}

MasterRebuild CreateStockMasterFromPriceList()
{
    std::unique_ptr<StockInfoFile> master(new (std::nothrow) StockInfoFile());
    if (!master) return MasterRebuild::OutOfMemory;
    ZipBlock priceList;
    int64_t priceListSize = 0;
    if (!FetchLastDayPriceList(&priceList, &priceListSize)) return MasterRebuild::NoPriceList;
    if (!ReadCurrentMaster(master.get())) return MasterRebuild::MasterUnreadable;
    char path[kMaxPathBytes] = "";
    if (!g_stockMasterToolCalls.chooseStockList || !g_stockMasterToolCalls.chooseStockList(path, sizeof path))
        return MasterRebuild::Cancelled;
    ZipBlock zipList;
    FileBlock fileList;
    int64_t listSize = 0;
    const char* list = LoadStockList(path, &zipList, &fileList, &listSize);
    if (!list) {
        ShowMessageText(GetMainWindowRef(), kTextMasterListUnreadable, kProgramTitle, kMsgOk | kMsgIconStop);
        return MasterRebuild::ListUnreadable;
    }
    if (!ParseLastDayPriceList(master.get(), list, listSize, priceList.block, priceListSize))
        return MasterRebuild::Cancelled;
    MarkIndexRecords(master.get());
    return WriteAndReload(master.get());
}
