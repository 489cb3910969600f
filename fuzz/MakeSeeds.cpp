// velmora_fuzz_seeds <corpus root>: writes the starting corpus of every fuzz
// target into <root>/<target>/ (the target's name without "_fuzz"): a small
// valid example made with the program's own save functions where they
// exist, and a few broken variants of it. The program's files are written
// in a temporary data folder and copied from there.
#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/SignalFile.h"
#include "app/ScreenPatternFile.h"
#include "app/SheetRows.h"
#include "chart/Memos.h"
#include "chart/Palette.h"
#include "chart/PrintSettings.h"
#include "chart/TrendLines.h"
#include "online/BrokerFiles.h"
#include "online/BrokerCredentials.h"
#include "platform/Platform.h"
#include "simulator/Scenarios.h"
#include "simulator/SimSheetFile.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include "fixtures/ZipWriter.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path g_corpusRoot;
fs::path g_dataFolder;
int g_failures = 0;

void Fail(const std::string& what)
{
    fprintf(stderr, "velmora_fuzz_seeds: %s\n", what.c_str());
    ++g_failures;
}

void WriteSeed(const char* target, const char* name, const Bytes& bytes)
{
    fs::path folder = g_corpusRoot / target;
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + (folder / name).string());
}

// The first limit bytes of a file of the data folder (the whole file when 0).
Bytes ReadDataFile(const char* relative, size_t limit = 0)
{
    std::ifstream in(g_dataFolder / relative, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) Fail(std::string("no data file ") + relative);
    if (limit && bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value)
{
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    memcpy(bytes.data() + offset, &value, 4);
}

uint32_t GetU32(const Bytes& bytes, size_t offset)
{
    uint32_t value = 0;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
}

Bytes WithSelector(uint8_t selector, const Bytes& body)
{
    Bytes bytes{selector};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

bool MakeDataFolder()
{
    std::string pattern = (fs::temp_directory_path() / "velmora-seeds-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    g_dataFolder = pattern;
    fs::create_directory(g_dataFolder / "DAY");
    fs::create_directory(g_dataFolder / "BASEDATA");
    SetDataRoot(pattern.c_str());
    return MakeDataRootCurrent() && InitStockTable() && InitDailyCache();
}

// ---------------------------------------------------------------- daily_file

// 30 daily bars from 2004-02-05: across the fixed cut of "8303".
void WriteDailyFileSeeds()
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) return Fail("out of memory");
    series->count = 30;
    for (int i = 0; i < 30; ++i) {
        int day = 5 + i;
        PackedDate date = day <= 29 ? PackDate(2004, 2, day) : PackDate(2004, 3, day - 29);
        int32_t base = 820 + 3 * i;
        series->bars[i] = DailyBar{date, base, base + 12, base - 9, base + 4, 150000 + 1000 * i};
    }
    if (WriteDailyFile(TextToStockCode("1301"), series) != 0) Fail("WriteDailyFile failed");
    free(series);

    Bytes valid = ReadDataFile("DAY/1301");
    if (valid.size() < 8 + 24 * 30) return;
    WriteSeed("daily_file", "valid_30_bars", valid);

    Bytes variant = valid;
    PutU32(variant, 4, 6000);
    WriteSeed("daily_file", "count_6000", variant);

    variant = valid;
    PutU32(variant, 4, 45);
    WriteSeed("daily_file", "count_beyond_bars", variant);

    variant = Bytes(valid.begin(), valid.begin() + 8 + 24 * 12 + 10);
    WriteSeed("daily_file", "cut_mid_bar", variant);

    variant = Bytes(valid.begin(), valid.begin() + 8);
    PutU32(variant, 4, 0);
    WriteSeed("daily_file", "empty_series", variant);

    variant = valid;
    PutU32(variant, 0, 1301);   // an old numeric code
    WriteSeed("daily_file", "numeric_code", variant);

    variant = valid;
    for (int i = 0; i < 30; i += 3) {
        PutU32(variant, 8 + 24 * i + 4, 0);                                 // open 0
        PutU32(variant, 8 + 24 * i + 12, static_cast<uint32_t>(-250));      // low below zero
        PutU32(variant, 8 + 24 * i + 20, static_cast<uint32_t>(-1000));     // volume below zero
    }
    WriteSeed("daily_file", "prices_below_one", variant);

    variant = valid;   // dates from 2003: most of them fall before the cut
    for (int i = 0; i < 30; ++i) PutU32(variant, 8 + 24 * i, PackDate(2003, 1 + i % 12, 1 + i));
    WriteSeed("daily_file", "dates_from_2003", variant);
}

// -------------------------------------------------------------- stock_master

// A master image of count records with the given codes (texts or numbers).
Bytes MasterImage(const std::vector<uint32_t>& codes)
{
    Bytes bytes(offsetof(StockInfoFile, records) + sizeof(StockInfoRecord) * codes.size(), 0);
    PutU32(bytes, 0, static_cast<uint32_t>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        StockInfoRecord record = {};
        record.code = codes[i];
        snprintf(record.name, sizeof record.name, "Stock %d", static_cast<int>(i + 1));
        snprintf(record.reading, sizeof record.reading, "STOCK%d", static_cast<int>(i + 1));
        snprintf(record.shortName, sizeof record.shortName, "S%d", static_cast<int>(i + 1));
        record.market = static_cast<int16_t>(1 + i % 12);
        record.listedMarkets = GetMarketFlag(record.market);
        record.sector = static_cast<int16_t>(50 + i);
        record.tradingUnit = 100;
        memcpy(bytes.data() + offsetof(StockInfoFile, records) + sizeof(StockInfoRecord) * i, &record, sizeof record);
    }
    return bytes;
}

std::vector<uint32_t> PackedCodes(std::initializer_list<const char*> texts)
{
    std::vector<uint32_t> codes;
    for (const char* text : texts) codes.push_back(TextToStockCode(text));
    return codes;
}

void WriteStockMasterSeeds()
{
    // Three stocks the target's table holds ("1301", "1698", "2095") and new ones.
    Bytes valid = MasterImage(PackedCodes({"1301", "1698", "2095", "3000", "4063", "6501", "7203", "8303", "9984", "I010"}));
    const char* roads[] = {"memory_new_size", "memory_old_size", "file_as_is", "file_full_size"};
    for (uint8_t road = 0; road < 4; ++road) WriteSeed("stock_master", roads[road], WithSelector(road, valid));

    Bytes variant = MasterImage(PackedCodes({"1301", "1698", "2095", "3000"}));
    WriteSeed("stock_master", "too_few_records", WithSelector(0, variant));

    variant = valid;
    PutU32(variant, 4, 0x7B7B7B7B);   // "{{{{" lies above "ZZZZ"
    WriteSeed("stock_master", "first_code_invalid", WithSelector(0, variant));

    variant = MasterImage({1301, 1698, 2095, 3000, 4063, 6501, 7203});
    WriteSeed("stock_master", "numeric_codes", WithSelector(2, variant));

    variant = MasterImage(PackedCodes({"1301", "7203", "1301", "2095", "7203", "9984"}));
    WriteSeed("stock_master", "duplicate_codes", WithSelector(0, variant));

    variant = valid;
    PutU32(variant, 0, 4500);   // more records than the old size holds
    WriteSeed("stock_master", "count_beyond_old_size", WithSelector(1, variant));

    variant = valid;
    memset(variant.data() + offsetof(StockInfoFile, records) + offsetof(StockInfoRecord, name), 'A', kStockNameBytes);
    WriteSeed("stock_master", "name_without_end", WithSelector(3, variant));
}

// --------------------------------------------------------------- stock_table

void WriteStockTableSeeds()
{
    Bytes master = MasterImage(PackedCodes({"1301", "1332", "2914", "4063", "6501", "6758", "7203", "8303", "9432", "9984"}));
    StockInfoFile* image = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!image) return Fail("out of memory");
    memcpy(image, master.data(), master.size());
    if (!MergeStockInfo(image)) Fail("MergeStockInfo refused the seed master");
    free(image);
    for (int i = 0; i < g_stockTable->count; ++i) {
        g_stockTable->records[i].dailyBarCount = 250 + i;
        g_stockTable->records[i].lastBarDate = PackDate(2024, 3, 29);
        g_stockTable->records[i].staleMark = kLastBarFinished;
    }
    if (SaveStockTable(true) != 0) return Fail("SaveStockTable failed");

    size_t used = offsetof(StockTable, records) + sizeof(StockRecord) * 10;
    Bytes table = ReadDataFile("stock.dat", used);
    if (table.size() < used) return;
    WriteSeed("stock_table", "image_10_records", WithSelector(0x01, table));
    WriteSeed("stock_table", "image_time_back_on", WithSelector(0x05, table));
    WriteSeed("stock_table", "image_time_back_table", WithSelector(0x0d, table));
    WriteSeed("stock_table", "rebuild_from_master", WithSelector(0x00, master));
    WriteSeed("stock_table", "rebuild_and_write", WithSelector(0x70, master));

    Bytes variant = table;
    PutU32(variant, 0, 5001);   // no table holds that many
    WriteSeed("stock_table", "count_5001", WithSelector(0x71, variant));

    variant = table;            // old numeric codes, out of order
    for (int i = 0; i < 10; ++i) {
        size_t offset = offsetof(StockTable, records) + sizeof(StockRecord) * static_cast<size_t>(i);
        char text[5];
        StockCodeToBuffer(GetU32(table, offset), text);
        PutU32(variant, offsetof(StockTable, records) + sizeof(StockRecord) * static_cast<size_t>(9 - i),
               static_cast<uint32_t>(atoi(text)));
    }
    WriteSeed("stock_table", "numeric_codes_unsorted", WithSelector(0x02, variant));

    variant = table;            // a name, reading and short name without their ends
    size_t info = offsetof(StockTable, records);
    memset(variant.data() + info + offsetof(StockInfoRecord, name), 'N', sizeof(StockInfoRecord) - 4 - 8);
    WriteSeed("stock_table", "texts_without_end", WithSelector(0x03, variant));

    variant = table;            // the same code twice
    PutU32(variant, offsetof(StockTable, records) + sizeof(StockRecord) * 4, GetU32(table, offsetof(StockTable, records) + sizeof(StockRecord) * 3));
    WriteSeed("stock_table", "duplicate_code", WithSelector(0x01, variant));
}

// ------------------------------------------------------------------ csv_text

Bytes Text(const char* text) { return Bytes(text, text + strlen(text)); }

void WriteCsvTextSeeds()
{
    WriteSeed("csv_text", "price_list",
              Text("date,code,market,open,high,low,close,volume\r\n"
                   "2024/03/29,1301,tp,3850,3905,3840,3890,51200\r\n"
                   "2024/03/29,7203,tp,3641,3655,3601,3620,27650100\r\n"));
    WriteSeed("csv_text", "tab_separated", Text("1301\tStock A\t1\t100\r7203\tStock B\t1\t100\r"));
    WriteSeed("csv_text", "no_final_line_end", Text("ken,1301,20240401,100\r\nken,7203,20240105,200"));
    WriteSeed("csv_text", "lenient_numbers", Text("  -12abc,+7,1.5e3,  .25,99999999999999999999,-,\r\n"));
    WriteSeed("csv_text", "runs_of_commas", Text(",,a,,b,,,c,\r\n,,,\r\n"));
    WriteSeed("csv_text", "lf_only", Text("a,b\nc,d\n\n"));
    // Full-width digits and letters of code page 932, and a cut-off lead byte.
    const uint8_t fullWidth[] = {0x82, 0x4f, 0x82, 0x58, 0x82, 0x60, 0x82, 0x79, 0x82, 0x81, 0x82, 0x9a,
                                 ',',  0x83, 0x5e, '\t', 0x82, '\r', '\n', 0x82};
    WriteSeed("csv_text", "full_width", Bytes(fullWidth, fullWidth + sizeof fullWidth));
    std::string longField(600, 'x');
    WriteSeed("csv_text", "long_field", Text(("1301," + longField + ",7\r\n").c_str()));
}

// ---------------------------------------------------------------- price_list

// A month's price list of the fuzz target's stocks: indices with decimal
// volumes and alias codes, stocks on several markets, a day twice.
std::string PriceListLines(int days)
{
    std::string text = "date,code,market,open,high,low,close,volume\r\n";
    const char* rows[] = {"0101,i,%d,%d,%d,%d,1234567890.5", "I010,i,%d,%d,%d,%d,98765.25", "1301,tp,%d,%d,%d,%d,51200",
                          "7203,t1,%d,%d,%d,%d,27650100", "7203,n,%d,%d,%d,%d,100", "8303,t,%d,%d,%d,%d,3000"};
    for (int day = 1; day <= days; ++day) {
        for (const char* row : rows) {
            char line[128], fields[96];
            int base = 1000 + 10 * day;
            snprintf(fields, sizeof fields, row, base, base + 15, base - 12, base + 4);
            snprintf(line, sizeof line, "2026%02d%02d,%s\r\n", 1 + (day - 1) / 28, 1 + (day - 1) % 28, fields);
            text += line;
        }
    }
    return text;
}

void WritePriceListSeeds()
{
    std::string month = PriceListLines(5);
    WriteSeed("price_list", "month_5_days", Text(month.c_str()));
    WriteSeed("price_list", "32_days", Text(PriceListLines(32).c_str()));
    std::string tabs = month;
    for (char& c : tabs)
        if (c == ',') c = '\t';
    WriteSeed("price_list", "tab_separated", Text(tabs.c_str()));
    std::string crOnly;
    for (char c : month)
        if (c != '\n') crOnly += c;
    WriteSeed("price_list", "cr_only_no_final_end", Text(crOnly.substr(0, crOnly.size() - 1).c_str()));
    WriteSeed("price_list", "broken_fields",
              Text("2026010,1301,tp,1,2,3,4,5\r\n20260105,13011,tp,1,2,3,4,5\r\n20260105,1301,tpx,1,2,3,4,5\r\n"
                   "20260105,1301,tp,1,2,3\r\n20260230,1301,tp,1,2,3,4,5\r\n20260105,I149,i,1,2,3,4,5.5\r\n"
                   "20260105,1301,tp,0,0,0,0,0\r\n20031231,8303,t,9,9,9,9,9\r\n20260105,9984,q,-5,99999999999,7,8,9\r\n"));
    WriteSeed("price_list", "lf_only", Text("20260105,1301,tp,100,110,90,105,10\n20260106,1301,tp,101,111,91,106,11\n"));
    WriteSeed("price_list", "byte_order_mark", Text("\xEF\xBB\xBF" "20260105,1001,i,2500,2520,2490,2510,7000\r\n"));
    WriteSeed("price_list", "impossible_rows",
              Text("20260105,1301,tp,300,310,290,305,-1\r\n20260105,1301,tp,300,2147483647,290,305,1\r\n"
                   "20260105,1301,tp,300,280,290,285,1\r\n20991231,1301,tp,300,310,290,305,1\r\n"
                   "20260105,1301,tp,0,0,0,305,0\r\n"));
}

// --------------------------------------------------------------- zip_archive

// An archive made with the zip half of minizip in the data folder.
Bytes ZipImage(const std::vector<ZipWriterMember>& members, int method = Z_DEFLATED)
{
    const std::string path = (g_dataFolder / "seed.zip").string();
    if (!WriteZipArchive(path, members, method)) Fail("cannot write " + path);
    return ReadDataFile("seed.zip");
}

void WriteZipArchiveSeeds()
{
    const std::string list = PriceListLines(3);
    const Bytes deflated = ZipImage({{"n2601.txt", list}});
    WriteSeed("zip_archive", "deflated_price_list", deflated);
    const Bytes stored = ZipImage({{"d260105.txt", list}}, 0);
    WriteSeed("zip_archive", "stored_price_list", stored);
    WriteSeed("zip_archive", "two_members", ZipImage({{"a.txt", "first"}, {"b.txt", list}}));
    WriteSeed("zip_archive", "empty_member", ZipImage({{"empty.txt", ""}}));
    WriteSeed("zip_archive", "no_member", ZipImage({}));
    WriteSeed("zip_archive", "cut", Bytes(deflated.begin(), deflated.begin() + deflated.size() / 2));
    // One byte of the stored text changed: the CRC no longer holds.
    Bytes variant = stored;
    auto at = std::search(variant.begin(), variant.end(), list.begin(), list.end());
    if (at != variant.end()) {
        *(at + 3) ^= 0x01;
        WriteSeed("zip_archive", "bad_crc", variant);
    }
}

// --------------------------------------------------------------- split_table

Bytes KenImage(uint32_t magic, int32_t count, const std::vector<SplitRecord>& records)
{
    Bytes bytes;
    PutU32(bytes, 0, magic);
    PutU32(bytes, 4, static_cast<uint32_t>(count));
    for (size_t i = 0; i < records.size(); ++i) {
        PutU32(bytes, 8 + 12 * i, records[i].exDate);
        PutU32(bytes, 12 + 12 * i, records[i].code);
        PutU32(bytes, 16 + 12 * i, static_cast<uint32_t>(records[i].ratio));
    }
    return bytes;
}

void WriteSplitTableSeeds()
{
    // A current-form file written by the program: a split, a consolidation
    // with a fixed factor, and a gratis allotment.
    LoadKenDat();
    if (!g_splitTable) return Fail("LoadKenDat made no table");
    const std::vector<SplitRecord> records = {
        {PackDate(2024, 4, 1), TextToStockCode("7203"), 100},
        {PackDate(2005, 1, 13), TextToStockCode("7470"), 0},
        {PackDate(2019, 6, 26), TextToStockCode("9984"), 10},
    };
    g_splitTable->count = static_cast<int32_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i) g_splitTable->records[i] = records[i];
    if (SaveKenDat() != 0) return Fail("SaveKenDat failed");
    FreeSplitTable();
    Bytes valid = ReadDataFile("BASEDATA/ken.dat");
    WriteSeed("split_table", "current_3_records", valid);

    WriteSeed("split_table", "empty_table", KenImage(kSplitTableMagic, 0, {}));
    WriteSeed("split_table", "count_beyond_records", KenImage(kSplitTableMagic, 4, records));
    WriteSeed("split_table", "count_20001", KenImage(kSplitTableMagic, 20001, records));
    WriteSeed("split_table", "numeric_codes", KenImage(kSplitTableMagic, 2, {{PackDate(2010, 3, 29), 7203, 100}, {PackDate(2011, 9, 28), 12, 400}}));
    // The old form: 16-bit numbers in the low half of the code field, one
    // negative, and trailing bytes the loader ignores.
    Bytes old = KenImage(kOldSplitTableMagic, 3, {{PackDate(2004, 11, 8), 4830, 0}, {PackDate(2006, 3, 28), 0xABCD0000 | 8308, 100}, {PackDate(2007, 1, 4), 0xFFFB, 25}});
    WriteSeed("split_table", "old_form", old);
    old.resize(old.size() + 7, 0x55);
    WriteSeed("split_table", "old_form_trailing_bytes", old);
}

// ------------------------------------------------------------ settings_image

Bytes ScrambledSettings(const void* image, size_t size)
{
    Bytes bytes(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + size);
    XorBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), kSettingsXorKey);
    return bytes;
}

void WriteSettingsImageSeeds()
{
    LoadSettings();   // no file: the first-start defaults
    if (SaveSettings() != 0) return Fail("SaveSettings failed");
    Bytes valid = ReadDataFile("vlmra.dat");
    WriteSeed("settings_image", "defaults", valid);
    const SettingsImage defaults = g_settings;

    SettingsImage image = defaults;
    image.palette[kPaletteFormatEntry] = 0;
    for (IndicatorParams& params : image.indicatorParams) params.entries[35] = params.entries[37] = params.entries[39] = 0;
    image.paneHeights[0] = 0;
    image.memoTextSize = 0;
    image.programFontSize = 14;
    image.lastPriceDate = PackDate(2024, 3, 29);
    WriteSeed("settings_image", "format_0", ScrambledSettings(&image, sizeof image));

    image = defaults;
    image.currentPattern = 2;
    image.screenPatterns[2].chartCount = 3;
    image.screenPatterns[2].slots[0].code = 7203;
    image.screenPatterns[2].slots[1].code = 12;
    image.screenPatterns[2].slots[2].rightMargin = 0;
    WriteSeed("settings_image", "numeric_codes", ScrambledSettings(&image, sizeof image));

    image = defaults;
    image.currentPattern = 12;
    image.screenPatterns[1].chartCount = 4;
    image.screenPatterns[2].slots[0].barWidth = 4;
    image.screenPatterns[3].slots[0].paneKinds[1] = 14;
    image.screenPatterns[4].slots[2].paneCount = 0;
    memset(image.screenPatterns[5].name, 'N', sizeof image.screenPatterns[5].name);
    image.palettePreset = 3;
    image.paneHeights[3] = 201;
    memset(image.signalFilePath, 'x', sizeof image.signalFilePath);
    WriteSeed("settings_image", "bad_index_fields", ScrambledSettings(&image, sizeof image));

    // Switches, dates, colours and placements out of range beside whole ones.
    image = defaults;
    const int32_t placement[11] = {44, 0, 1, -1, -1, -1, -1, 20, 20, 820, 620};
    memcpy(image.windowPlacement, placement, sizeof placement);
    image.timeBackMode = 2;
    image.lastPriceDate = PackDate(2024, 2, 30);
    image.palette[4] = 0xFF000000;
    image.indicatorParams[1].entries[20] = 31;
    image.screenPatterns[0].slots[0].scrollPos = -2;
    image.buyLadderOptions[4] = 9;
    image.programFontSize = 40;
    WriteSeed("settings_image", "fields_out_of_range", ScrambledSettings(&image, sizeof image));

    Bytes variant = valid;
    variant.resize(valid.size() + 50, 0x42);
    WriteSeed("settings_image", "longer_file", variant);
    variant.resize(valid.size() - 1);
    WriteSeed("settings_image", "one_byte_short", variant);
}

// ---------------------------------------------------------- private_settings

void WritePrivateSettingsSeeds()
{
    LoadPrivateSettings();   // no file: zeros with the broker's defaults
    snprintf(g_privateSettings.dataService2.userId, sizeof g_privateSettings.dataService2.userId, "investor");
    g_privateSettings.dataSource = 1;
    g_privateSettings.dataService2.selected = 1;
    if (SavePrivateSettings() != 0) return Fail("SavePrivateSettings failed");
    Bytes valid = ReadDataFile("vlmra_p2.dat");
    WriteSeed("private_settings", "second_service", valid);

    PrivateSettingsImage image = g_privateSettings;
    image.pollIntervalSeconds = 0;
    image.dailyApiLimit = 20000;
    image.slowDown = 0;
    image.batchSize = 45;
    image.autoOrderSwitch = 1;
    WriteSeed("private_settings", "limits_out_of_range", ScrambledSettings(&image, sizeof image));

    image = g_privateSettings;
    image.dataSource = 0;
    image.dataService2.selected = 1;
    WriteSeed("private_settings", "flag_without_source", ScrambledSettings(&image, sizeof image));

    // Every online switch on, with a chosen font: a whole image.
    image = g_privateSettings;
    image.dataSource = 2;
    image.dataService2.selected = 0;
    image.realtimeFeedOn = image.brokerFetchAllowed = image.autoPastFetchOn = 1;
    const int32_t fontHeight = -16, fontWeight = 700;
    memcpy(image.programFont, &fontHeight, sizeof fontHeight);
    memcpy(image.programFont + 16, &fontWeight, sizeof fontWeight);
    image.programFont[23] = 128;
    snprintf(reinterpret_cast<char*>(image.programFont + kFontFaceOffset), kFontFaceBytes, "MS Gothic");
    WriteSeed("private_settings", "online_with_font", ScrambledSettings(&image, sizeof image));

    // The same with a font of garbage sizes and a switch out of range.
    const int32_t hugeHeight = -1098188193;
    memcpy(image.programFont, &hugeHeight, sizeof hugeHeight);
    image.realtimeFeedOn = 2;
    WriteSeed("private_settings", "garbage_font", ScrambledSettings(&image, sizeof image));

    Bytes variant = valid;
    variant.resize(valid.size() - 1);
    WriteSeed("private_settings", "one_byte_short", variant);
}

// ------------------------------------------------------------------ adr_file

// A daily ratio of 250 values written by the program, then the sizes and
// counts the loader must refuse.
void WriteAdrFileSeeds()
{
    IntSeries* ratio = static_cast<IntSeries*>(calloc(1, sizeof(IntSeries)));
    if (!ratio) return Fail("out of memory");
    ratio->count = 250;
    for (int i = 0; i < 250; ++i) ratio->values[i] = 6000 + (i * 37) % 9000;
    if (SaveAdvanceDeclineFile(kAdvanceDeclineDailyFile, ratio) != 0) Fail("SaveAdvanceDeclineFile failed");
    free(ratio);

    Bytes valid = ReadDataFile(kAdvanceDeclineDailyFile);
    if (valid.size() != sizeof(IntSeries)) return Fail("the ratio file has the wrong size");
    WriteSeed("adr_file", "valid_250_values", valid);

    Bytes variant = valid;
    PutU32(variant, 0, kSeriesCapacity);
    WriteSeed("adr_file", "count_5120", variant);

    variant = valid;
    PutU32(variant, 0, kSeriesCapacity + 1);
    WriteSeed("adr_file", "count_5121", variant);

    variant = valid;
    PutU32(variant, 0, static_cast<uint32_t>(-1));
    WriteSeed("adr_file", "count_negative", variant);

    WriteSeed("adr_file", "cut_mid_value", Bytes(valid.begin(), valid.begin() + 4 + 4 * 100 + 2));

    variant = valid;
    variant.resize(valid.size() + 4);
    WriteSeed("adr_file", "one_value_over", variant);
}

// -------------------------------------------------------------- palette_file

// The inverted preset as the dialog saves it, then a byte short and over.
void WritePaletteFileSeeds()
{
    if (WritePaletteFile("seed.PAL", kPalettePresets[kPresetInverted].entries) != 0)
        return Fail("WritePaletteFile failed");
    Bytes valid = ReadDataFile("seed.PAL");
    if (valid.size() != static_cast<size_t>(kPaletteFileBytes)) return Fail("the palette file has the wrong size");
    WriteSeed("palette_file", "inverted_preset", valid);
    WriteSeed("palette_file", "one_byte_short", Bytes(valid.begin(), valid.end() - 1));
    Bytes variant = valid;
    variant.push_back(0);
    WriteSeed("palette_file", "one_byte_over", variant);
}

// ------------------------------------------------------------ print_settings

// Settings with a printer as the exit saves them (odd and even lengths, so
// that the target also reads them through the file), without a printer,
// and with a DEVNAMES offset and a DEVMODE size that point outside.
void WritePrintSettingsSeeds()
{
    static PrintSettings settings;
    ResetPrintSettings(&settings);
    settings.paperWidth = 21000;
    settings.paperHeight = 29700;
    const char names[] = "winspool\0Seed Printer\0LPT1:";
    settings.devNamesSize = 8 + sizeof names;
    const uint16_t offsets[4] = {8, 8 + 9, 8 + 9 + 13, 0};
    memcpy(settings.devNames, offsets, sizeof offsets);
    memcpy(settings.devNames + 8, names, sizeof names);
    settings.devModeSize = 156 + 12;
    memcpy(settings.devMode, "Seed Printer", 12);
    const uint16_t sizes[2] = {156, 12};
    memcpy(settings.devMode + 36, sizes, sizeof sizes);
    g_printSettings = settings;
    if (SavePrintSettings() != 0) return Fail("SavePrintSettings failed");
    const Bytes valid = ReadDataFile(kPrintSettingsFile);
    WriteSeed("print_settings", "with_printer", valid);
    Bytes variant = valid;
    variant.push_back(0);
    WriteSeed("print_settings", "with_printer_odd_length", variant);
    variant = valid;
    variant[4 + 84 + 4 + 2] = 0xff;
    WriteSeed("print_settings", "device_offset_outside", variant);
    variant = valid;
    PutU32(variant, (4 + 84 + 4 + settings.devNamesSize + 3) / 4 * 4, 0x10000);
    WriteSeed("print_settings", "devmode_size_outside", variant);
    settings.devNamesSize = settings.devModeSize = 0;
    Bytes bare(kMaxPrintSettingsImageBytes);
    bare.resize(BuildPrintSettingsImage(settings, bare.data(), bare.size()));
    WriteSeed("print_settings", "no_printer", bare);
}

// ---------------------------------------------------------------- group_file

// The first byte chooses the size and how the rest fills the image (see
// group_file_fuzz.cpp): 1 current, 2..6 the older sizes, +8 repeated over
// the image, +16 through the file.
constexpr uint8_t kGroupCurrent = 1, kGroupOldest = 2, kGroupShortMembers = 5, kGroupRepeat = 8, kGroupThroughFile = 16;

void PutGroupCondition(Bytes& bytes, size_t record, int k, int16_t left, int16_t comparison, int16_t right, double constant)
{
    const size_t at = record + offsetof(StockGroup, conditions) + k * sizeof(ExtractCondition);
    ExtractCondition condition = {left, comparison, right, 0, constant};
    memcpy(bytes.data() + at, &condition, sizeof condition);
}

void WriteGroupFileSeeds()
{
    if (!AllocateGroupTables()) return Fail("out of memory");
    g_groupTable->operandStride = kGroupOperandStride;
    ResetGroups(g_groupTable, 0, kGroupCount - 1);
    StockGroup& manual = g_groupTable->groups[24];
    manual.memberCount = 3;
    manual.members[0] = TextToStockCode("7203");
    manual.members[1] = TextToStockCode("1301");
    manual.members[2] = TextToStockCode("9999");
    StockGroup& automatic = g_groupTable->groups[1];
    automatic.conditionCount = 3;
    automatic.conditions[0] = {0, 0, -2, 0, 100.0};
    automatic.conditions[1] = {-199 + 24, 6, -2, 0, 0.0};
    automatic.conditions[2] = {62, 10, -2, 0, 0.0};
    if (SaveGroups(true) != 0) Fail("SaveGroups failed");
    FreeGroupTables();
    const size_t header = offsetof(GroupTable, groups), record = sizeof(StockGroup);
    const Bytes file = ReadDataFile("grp.dat");
    if (file.size() != sizeof(GroupTable)) return Fail("grp.dat has the wrong size");

    const Bytes start(file.begin(), file.begin() + header + 2 * record);
    WriteSeed("group_file", "current_first_groups", WithSelector(kGroupCurrent, start));
    WriteSeed("group_file", "current_through_file", WithSelector(kGroupCurrent | kGroupThroughFile, start));
    const Bytes one(file.begin() + header + record, file.begin() + header + 2 * record);
    WriteSeed("group_file", "one_record_repeated", WithSelector(kGroupCurrent | kGroupRepeat, one));

    Bytes variant = start;
    PutU32(variant, 4, 50);
    PutGroupCondition(variant, header + record, 0, 120, 0, 3 * 50 + 17, 0.0);
    WriteSeed("group_file", "stride_50", WithSelector(kGroupCurrent, variant));

    variant = start;
    PutU32(variant, header + record + offsetof(StockGroup, memberCount), 9000);
    const int16_t conditions = 99;
    memcpy(variant.data() + header + record + offsetof(StockGroup, conditionCount), &conditions, sizeof conditions);
    PutGroupCondition(variant, header + record, 1, 30000, 40, -77, 0.0);
    WriteSeed("group_file", "counts_and_codes_out_of_range", WithSelector(kGroupCurrent, variant));

    // One field each that the program never writes, the rest of the file good.
    variant = start;
    PutU32(variant, 4, 0);
    WriteSeed("group_file", "stride_0", WithSelector(kGroupCurrent, variant));
    variant = start;
    PutU32(variant, header + record + offsetof(StockGroup, color), 0x01000000);
    WriteSeed("group_file", "colour_high_bits", WithSelector(kGroupCurrent, variant));
    variant = start;
    PutU32(variant, header + record + offsetof(StockGroup, markOperandFlags), 3);
    WriteSeed("group_file", "flag_3", WithSelector(kGroupCurrent, variant));
    variant = start;
    PutGroupCondition(variant, header + record, 0, 0, 12, -2, 0.0);
    WriteSeed("group_file", "comparison_12", WithSelector(kGroupCurrent, variant));
    variant = start;
    PutU32(variant, header + record + offsetof(StockGroup, memberCount), 1);
    PutU32(variant, header + record + offsetof(StockGroup, members), 0xFFFFFFFF);
    WriteSeed("group_file", "member_no_code", WithSelector(kGroupCurrent, variant));

    Bytes oldest(file.begin() + header, file.begin() + header + 8440);
    WriteSeed("group_file", "headerless_small_records", WithSelector(kGroupOldest, oldest));

    Bytes shorts(8 + 10440);
    PutU32(shorts, 4, 50);
    PutU32(shorts, 8 + offsetof(StockGroup, memberCount), 3);
    const int16_t numbers[] = {1301, -1, 7203};
    memcpy(shorts.data() + 8 + offsetof(StockGroup, members), numbers, sizeof numbers);
    WriteSeed("group_file", "short_number_members", WithSelector(kGroupShortMembers, shorts));

    WriteSeed("group_file", "unknown_size", WithSelector(0, Bytes(start.begin(), start.begin() + 100)));
}

// ---------------------------------------------------------------- signal_file

// Selector of signal_file_fuzz.cpp: 1 current, 2 strided, 3 oldest form,
// +4 the magic put in front, +16 through PLUGIN and the start-up search.
constexpr uint8_t kSignalCurrent = 1, kSignalStrided = 2, kSignalOldest = 3, kSignalThroughPlugin = 16;

Bytes SignalImage(int entries, int scenarios, uint32_t stride)
{
    SignalSettings image = {};
    image.magic = kSignalSettingsMagic;
    snprintf(image.description, sizeof image.description, "seed signals");
    image.entryCount = entries;
    for (int e = 0; e < std::min(entries, kMaxSignalEntries); ++e) {
        SignalEntry& entry = image.entries[e];
        snprintf(entry.name, sizeof entry.name, "entry %d", e);
        entry.marketMask = 0xFFFF;
        entry.conditionCount = 2;
        entry.conditions[0] = ExtractCondition{static_cast<int16_t>(3 * stride + 17), 0, kOperandConstant, 0, 50.0};
        entry.conditions[1] = ExtractCondition{static_cast<int16_t>(e), 1, static_cast<int16_t>(stride + 9), 0, 0.0};
        entry.signalKind = static_cast<uint32_t>(1 + e % 8);
    }
    image.operandStride = stride;
    image.scenarioCount = scenarios;
    image.scenarioTable.header = kScenarioTableHeader;
    for (int s = 0; s < std::min(scenarios, kScenarioSlots); ++s) {
        Scenario& scenario = image.scenarioTable.scenarios[s];
        snprintf(scenario.name, sizeof scenario.name, "scenario %d", s);
        scenario.valid = 1;
        scenario.entryGroup = s % std::max(entries, 1);
        scenario.takeProfitSignalGroup = (s + 2) % std::max(entries, 1);
    }
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&image);
    return Bytes(begin, begin + sizeof image);
}

void WriteSignalFileSeeds()
{
    const Bytes current = SignalImage(8, 6, 91);
    WriteSeed("signal_file", "current", WithSelector(kSignalCurrent, current));
    WriteSeed("signal_file", "current_through_plugin", WithSelector(kSignalCurrent | kSignalThroughPlugin, current));
    const Bytes old = SignalImage(5, 0, 50);
    WriteSeed("signal_file", "oldest", WithSelector(kSignalOldest, Bytes(old.begin(), old.begin() + kOldSignalSettingsBytes)));
    WriteSeed("signal_file", "strided", WithSelector(kSignalStrided, Bytes(current.begin(), current.begin() + kStridedSignalSettingsBytes)));
    WriteSeed("signal_file", "strided_50", WithSelector(kSignalStrided, Bytes(old.begin(), old.begin() + kStridedSignalSettingsBytes)));
    WriteSeed("signal_file", "counts_over", WithSelector(kSignalCurrent, SignalImage(13, 12, 91)));
    WriteSeed("signal_file", "scenarios_over", WithSelector(kSignalCurrent, SignalImage(12, 16, 91)));
    WriteSeed("signal_file", "stride_0", WithSelector(kSignalCurrent, SignalImage(3, 3, 0)));
    WriteSeed("signal_file", "stride_200", WithSelector(kSignalCurrent | kSignalThroughPlugin, SignalImage(3, 3, 200)));
    WriteSeed("signal_file", "unknown_size", WithSelector(0, Bytes(current.begin(), current.begin() + 100)));
}

// ---------------------------------------------------------------- scenario_file

// Selector bits (see scenario_file_fuzz.cpp): 1 laid over a table-sized
// image, 2 through scenario.dat.
constexpr uint8_t kScenarioSized = 1, kScenarioThroughFile = 2;

// The defaults as the program saves them, a table with usable and refused
// scenarios, and the wrong sizes.
void WriteScenarioFileSeeds()
{
    BuildDefaultScenarioTable(&g_scenarioTable);
    MarkScenariosEdited();
    if (SaveScenarios() != 0) return Fail("SaveScenarios failed");
    const Bytes defaults = ReadDataFile("scenario.dat");
    if (defaults.size() != sizeof(ScenarioTable)) return Fail("scenario.dat has the wrong size");
    WriteSeed("scenario_file", "defaults", WithSelector(kScenarioSized, defaults));
    WriteSeed("scenario_file", "defaults_through_file", WithSelector(kScenarioSized | kScenarioThroughFile, defaults));
    const int groups[] = {1, 2, 4, 7, 123, 124, -5, 1 << 20};
    for (int s = 0; s < kScenarioSlots; ++s) {
        Scenario& scenario = g_scenarioTable.scenarios[s];
        scenario.entryGroup = groups[s % 8];
        scenario.takeProfitSignalExit = s % 2;
        scenario.takeProfitSignalGroup = groups[(s + 3) % 8];
        scenario.lossCutSignalExit = s % 3 == 0;
        scenario.lossCutSignalGroup = groups[(s + 5) % 8];
        scenario.entryMultiGroup = s == 9 ? 9 : -1;
    }
    if (SaveScenarios() != 0) return Fail("SaveScenarios failed");
    WriteSeed("scenario_file", "mixed", WithSelector(kScenarioSized | kScenarioThroughFile, ReadDataFile("scenario.dat")));
    WriteSeed("scenario_file", "short", WithSelector(kScenarioThroughFile, Bytes(defaults.begin(), defaults.begin() + 3000)));
    Bytes longer = defaults;
    longer.push_back(0);
    WriteSeed("scenario_file", "one_byte_more", WithSelector(kScenarioThroughFile, longer));
    Bytes badPriority = defaults;
    PutU32(badPriority, 4 + offsetof(Scenario, priorityItem), 16);
    WriteSeed("scenario_file", "priority_column_16", WithSelector(kScenarioSized | kScenarioThroughFile, badPriority));
    Bytes badGroup = defaults;
    PutU32(badGroup, 4 + sizeof(Scenario) * 3 + offsetof(Scenario, entryGroup), 500);
    WriteSeed("scenario_file", "entry_group_500", WithSelector(kScenarioSized, badGroup));
    BuildDefaultScenarioTable(&g_scenarioTable);
}

// --------------------------------------------------------- screen_pattern_file

// The default patterns (one of three charts) as the pattern menu saves
// them, the older form, and refused variants: another magic, a second word,
// a chart count of 4.
void WriteScreenPatternFileSeeds()
{
    static SettingsImage settings;
    memset(&settings, 0, sizeof settings);
    InitDefaultScreenSettings(&settings);
    settings.screenPatterns[1].chartCount = 3;
    settings.screenPatterns[1].slots[0].stockLinkNext = 1;
    if (WriteScreenPatternFile("seed.dat", settings) != 0) return Fail("WriteScreenPatternFile failed");
    Bytes valid = ReadDataFile("seed.dat");
    if (valid.size() != static_cast<size_t>(kScreenPatternFileBytes)) return Fail("the pattern file has the wrong size");
    WriteSeed("screen_pattern_file", "defaults", valid);
    WriteSeed("screen_pattern_file", "older_form", Bytes(valid.begin(), valid.begin() + kOldScreenPatternFileBytes));
    Bytes variant = valid;
    variant[0] = 0x04;
    WriteSeed("screen_pattern_file", "other_magic", variant);
    variant = valid;
    variant[4] = 1;
    WriteSeed("screen_pattern_file", "second_word", variant);
    variant = valid;
    variant[8] = 4;
    WriteSeed("screen_pattern_file", "four_charts", variant);
}

// memo.dat: selector bits 0-1 the form, bit 2 through the start-up load,
// bit 3 the default file.
void WriteMemoFileSeeds()
{
    Bytes record(640, 0);
    PutU32(record, 0, 0x37323033);              // "7203"
    PutU32(record, 12, (2024u << 16) | (3u << 8) | 1u);
    PutU32(record, 16, 1500);
    const char text[] = "memo\r\n\x83\x81\x83\x82";   // two lines, the second in two-byte characters
    memcpy(record.data() + 48, text, sizeof text - 1);
    for (uint32_t p = 0; p < 3; ++p) PutU32(record, 576 + 4 * p, 8 + 8 * p);
    Bytes body(24, 0);
    for (uint32_t p = 0; p < 3; ++p) PutU32(body, 4 * p, 8 + 8 * p);
    Bytes current = body;
    current.insert(current.end(), record.begin(), record.end());
    WriteSeed("memo_file", "current_one_memo", WithSelector(0x01, current));
    WriteSeed("memo_file", "current_through_load", WithSelector(0x05, current));
    WriteSeed("memo_file", "current_default_file", WithSelector(0x0d, current));
    Bytes old(348, 0);
    PutU32(old, 0, 1301);                        // a numeric code of the old files
    memcpy(old.data() + 48, text, sizeof text - 1);
    PutU32(old, 308, 7);                         // neither 0 nor 1
    WriteSeed("memo_file", "old_one_memo", WithSelector(0x02, old));
    WriteSeed("memo_file", "old_through_load", WithSelector(0x06, old));
    Bytes raw(32 + 640, 0);
    PutU32(raw, 0, 1);
    PutU32(raw, 4, 500);
    WriteSeed("memo_file", "record_size_500", WithSelector(0x04, raw));
    PutU32(raw, 4, 640);
    PutU32(raw, 0, 0x80000000u);
    WriteSeed("memo_file", "negative_count", WithSelector(0x00, raw));
    Bytes badColour = current;
    PutU32(badColour, 24 + 560, 16);
    WriteSeed("memo_file", "colour_16_through_load", WithSelector(0x05, badColour));
    Bytes unterminated = current;
    memset(unterminated.data() + 24 + 48, 'm', 512);
    WriteSeed("memo_file", "unterminated_text", WithSelector(0x01, unterminated));
}

// ---------------------------------------------------------------- tline_file

// The first byte chooses the size and how the rest fills the image (see
// tline_file_fuzz.cpp): 1 current, 2 the older records, +4 repeated over
// the image, +8 through the file.
constexpr uint8_t kLinesCurrent = 1, kLinesOld = 2, kLinesRepeat = 4, kLinesThroughFile = 8;

void WriteTrendLineFileSeeds()
{
    static TrendLineTable table;
    memset(&table, 0, sizeof table);
    const char* const codes[] = {"7203", "1301", "7203", "7203", "2001"};
    for (int i = 0; i < 5; ++i) {
        TrendLineRecord& line = table.records[table.count++];
        line.code = TextToStockCode(codes[i]);
        line.date1 = PackDate(2024, 1, 4 + i);
        line.date2 = PackDate(2024, 3, 1);
        line.value1 = 1000 + 10 * i;
        line.value2 = i % 2 ? 1100 : line.value1;
        line.paneKind = static_cast<int16_t>(i * 3 % kPaneKindCount);
        line.penWidth = 1 + i % 3;
        line.alertKind = i % 4;
        line.notify = 1;
        line.subLineMask = 7;
        line.labelSide = i % 4;
        line.buyRung = i == 2 ? 1 : i == 3 ? -1 : 0;
        line.buyShares = 100;
    }
    table.records[4].selected = 1;
    table.selectedCount = 1;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&table);
    const Bytes image(begin, begin + sizeof table);
    const Bytes start(image.begin(), image.begin() + 8 + 5 * sizeof(TrendLineRecord));
    WriteSeed("tline_file", "current_first_lines", WithSelector(kLinesCurrent, start));
    WriteSeed("tline_file", "current_through_file", WithSelector(kLinesCurrent | kLinesThroughFile, start));
    Bytes one(image.begin() + 8, image.begin() + 8 + sizeof(TrendLineRecord));
    WriteSeed("tline_file", "one_record_repeated", WithSelector(kLinesCurrent | kLinesRepeat, one));
    Bytes old(8 + 5 * 76);
    memcpy(old.data(), image.data(), 8);
    for (int i = 0; i < 5; ++i) memcpy(old.data() + 8 + 76 * i, &table.records[i], 76);
    WriteSeed("tline_file", "old_records", WithSelector(kLinesOld, old));
    Bytes variant = start;
    const int32_t tooMany = kMaxTrendLines + 1;
    memcpy(variant.data(), &tooMany, sizeof tooMany);
    WriteSeed("tline_file", "count_out_of_range", WithSelector(kLinesCurrent | kLinesThroughFile, variant));
    WriteSeed("tline_file", "unknown_size", WithSelector(0, Bytes(start.begin(), start.begin() + 100)));
    // A record no program writes: the whole file is damaged.
    variant = start;
    const int16_t unknownPane = kPaneKindCount;
    memcpy(variant.data() + 8 + sizeof(TrendLineRecord) + offsetof(TrendLineRecord, paneKind), &unknownPane,
           sizeof unknownPane);
    WriteSeed("tline_file", "unknown_pane_kind", WithSelector(kLinesCurrent | kLinesThroughFile, variant));
    variant = start;
    PutU32(variant, 8 + 2 * sizeof(TrendLineRecord) + offsetof(TrendLineRecord, date2), PackDate(2024, 2, 30));
    WriteSeed("tline_file", "no_such_date", WithSelector(kLinesCurrent, variant));
}


// ---------------------------------------------------------------- sheet_file

// The first byte chooses the size and how the rest fills the image (see
// sheet_file_fuzz.cpp): 1 current, 2 the 4000-row form, 3 the 5000-row
// form, +4 repeated, +8 through the file, +16 also read as bs_cellw.dat.
constexpr uint8_t kSheetCurrent = 1, kSheet4000 = 2, kSheet5000 = 3, kSheetThroughFile = 8, kSheetWidths = 16;

void WriteSheetFileSeeds()
{
    static StockSheet sheet;
    InitSheetBlock(&sheet);
    sheet.rowHeight = 18;
    const char* const codes[] = {"7203", "1301", "7203", "1001", "2001"};
    for (const char* code : codes) AppendSheetRow(&sheet, TextToStockCode(code), false);
    sheet.selected[1] = 1;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&sheet);
    const Bytes image(begin, begin + sizeof sheet);
    const Bytes start(image.begin(), image.begin() + 600 + 5000 + 4 * 5);
    WriteSeed("sheet_file", "current_five_rows", WithSelector(kSheetCurrent, image));
    WriteSeed("sheet_file", "current_through_file", WithSelector(kSheetCurrent | kSheetThroughFile, start));
    Bytes old(600 + 5000 + 2 * 5, 0);
    memcpy(old.data(), image.data(), 600);
    const int16_t numbers[] = {7203, 1301, 7203, 1001, -2};
    memcpy(old.data() + 600 + 5000, numbers, sizeof numbers);
    WriteSeed("sheet_file", "old_5000_rows", WithSelector(kSheet5000, old));
    Bytes old4000(600 + 4000 + 2 * 5, 0);
    memcpy(old4000.data(), image.data(), 600);
    memcpy(old4000.data() + 600 + 4000, numbers, sizeof numbers);
    WriteSeed("sheet_file", "old_4000_rows", WithSelector(kSheet4000 | kSheetThroughFile, old4000));
    Bytes variant = start;
    PutU32(variant, 592, 5000);
    WriteSeed("sheet_file", "row_count_5000", WithSelector(kSheetCurrent, variant));
    PutU32(variant, 592, 3);
    PutU32(variant, 52, 0);
    PutU32(variant, 64 + 4 * 3, 9);
    WriteSeed("sheet_file", "row_height_0", WithSelector(kSheetCurrent | kSheetThroughFile, variant));
    const Bytes widths(image.begin() + 64, image.begin() + 64 + 256);
    WriteSeed("sheet_file", "widths_file", WithSelector(kSheetWidths, widths));
    WriteSeed("sheet_file", "unknown_size", WithSelector(0, Bytes(start.begin(), start.begin() + 700)));
    const int16_t goodNumbers[] = {7203, 1301, 99};
    Bytes oldGood(600 + 5000 + 2 * 3, 0);
    memcpy(oldGood.data(), image.data(), 600);
    PutU32(oldGood, 592, 3);
    memcpy(oldGood.data() + 600 + 5000, goodNumbers, sizeof goodNumbers);
    WriteSeed("sheet_file", "old_5000_rows_of_codes", WithSelector(kSheet5000 | kSheetThroughFile, oldGood));
    variant = start;
    PutU32(variant, 600 + 5000 + 4, 0x37323078);   // "720x": no code
    WriteSeed("sheet_file", "row_code_no_code", WithSelector(kSheetCurrent | kSheetThroughFile, variant));
    Bytes badWidths = widths;
    PutU32(badWidths, 4 * 7, 5000);
    WriteSeed("sheet_file", "widths_file_damaged", WithSelector(kSheetWidths, badWidths));
}

// ---------------------------------------------------------------- sim_sheet_file

// The first byte chooses the form (see sim_sheet_file_fuzz.cpp): 0 the
// input as it is, 1 a current image, 2 an older one, +4 repeated, +8
// plausible counts, +16 through the file.
constexpr uint8_t kSimAsIs = 0, kSimCurrent = 1, kSimOld = 2, kSimRepeat = 4, kSimCounts = 8, kSimThroughFile = 16;

void WriteSimSheetFileSeeds()
{
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    if (!sheet) return Fail("no memory for a result sheet");
    InitSimSheet(sheet, 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "seed");
    const char* const codes[] = {"7203", "1301", "7203"};
    for (int i = 0; i < 3; ++i) {
        TradeRecord& trade = sheet->trades[i];
        trade.code = TextToStockCode(codes[i]);
        trade.side = static_cast<uint8_t>(i % 2);
        trade.entryDate = 2024 << 16 | 1 << 8 | (5 + i);
        trade.exitDate = 2024 << 16 | 2 << 8 | (9 + i);
        trade.entryPrice = 1000 * (i + 1);
        trade.exitPrice = 1100 * (i + 1);
        trade.shares = 100;
        trade.profit = (trade.exitPrice - trade.entryPrice) * 100;
        trade.exitReason = static_cast<int16_t>(i == 2 ? -50 : -(i + 1));
        trade.conditionValues[3] = 3e9 * i;
    }
    sheet->tradeCount = 3;
    sheet->entryBlock.group.memberCount = 2;
    sheet->entryBlock.group.members[0] = TextToStockCode("7203");
    sheet->entryBlock.group.members[1] = 1301;   // an old numeric code
    sheet->entryBlock.group.conditionCount = 1;
    if (WriteSimSheetFile("seed.tsx", *sheet) != 0) Fail("cannot write seed.tsx");
    const Bytes image = ReadDataFile("seed.tsx");
    WriteSeed("sim_sheet_file", "current_three_trades", WithSelector(kSimAsIs, image));
    WriteSeed("sim_sheet_file", "current_through_file", WithSelector(kSimThroughFile, image));
    WriteSeed("sim_sheet_file", "current_form_head", WithSelector(kSimCurrent | kSimCounts, Bytes(image.begin(), image.begin() + 2100)));
    Bytes variant = image;
    PutU32(variant, offsetof(SimSheet, tradeCount), 10001);
    WriteSeed("sim_sheet_file", "trade_count_10001", WithSelector(kSimAsIs, variant));
    variant = image;
    PutU32(variant, offsetof(SimSheet, itemsPerTimeframe), 50);
    WriteSeed("sim_sheet_file", "stride_50", WithSelector(kSimAsIs, variant));
    variant = image;
    const size_t simulator = offsetof(SimSheet, realSim) + sizeof(RealSimParams) * 2;
    PutU32(variant, simulator + offsetof(RealSimParams, priorityCondition), 16);
    PutU32(variant, simulator + offsetof(RealSimParams, startCapital), 5000);
    PutU32(variant, simulator + offsetof(RealSimParams, feePerTrade), 0x8000FFFFu);
    WriteSeed("sim_sheet_file", "simulator_out_of_range", WithSelector(kSimAsIs, variant));
    PutU32(variant, 0, kOldestSimSheetMagic);
    WriteSeed("sim_sheet_file", "oldest_magic", WithSelector(kSimAsIs, Bytes(variant.begin(), variant.begin() + 64)));
    // The older form: 16-bit codes in the groups and at +6 of 232-byte trades.
    Bytes old(97620 + 232 * 2, 0);
    memcpy(old.data(), image.data(), 2008);
    PutU32(old, 0, kOldSimSheetMagic);
    PutU32(old, 2008 + 432, 2);
    const int16_t members[] = {7203, 1301};
    memcpy(old.data() + 2008 + 436, members, sizeof members);
    PutU32(old, 95992, 50);
    PutU32(old, 97616, 2);
    for (int i = 0; i < 2; ++i) {
        memcpy(old.data() + 97620 + 232 * i + 8, image.data() + offsetof(SimSheet, trades) + 240 * i + 8, 224);
        memcpy(old.data() + 97620 + 232 * i + 6, &members[i], 2);
    }
    WriteSeed("sim_sheet_file", "old_two_trades", WithSelector(kSimAsIs, old));
    WriteSeed("sim_sheet_file", "old_form_repeated", WithSelector(kSimOld | kSimRepeat | kSimCounts, Bytes(old.begin() + 2008, old.begin() + 2600)));
    free(sheet);
}

}  // namespace

// The ends of the two texts the downloads bring (the fuzz targets put the
// lines of the line rule before them).
void WriteInfoTextSeeds()
{
    WriteSeed("split_list_text", "three_splits", Text("20261211,0\r\n20240401,7203,2\r\n20240105,9984,1.15\r\n20230301,1301,0.5"));
    WriteSeed("split_list_text", "tabs_lf_only", Text("20240401\t7203\t3\n20240231\t7203\t2\n"));
    WriteSeed("split_list_text", "bad_ratios", Text("20240401,7203,0\r20240401,7203,-2\r20240401,7203,10000\r20240401,7203,nan\r"));
    WriteSeed("split_list_text", "missing_fields", Text("20240401,7203\r20240401,\r2024"));
    WriteSeed("split_list_text", "future_rows", Text("\xEF\xBB\xBF" "20261211,0\n20991231,7203,2\n20240401,9984,2\n"));
    WriteSeed("split_list_text", "future_list", Text("20991231,0\r\n20240401,7203,2\r\n"));
    const char* rows = "20261211,0\r\n"
                       "1301,tp,vmvs,kyokuyo,Kyokuyo,KYOKUYO,50,x,100\r\n"
                       "1332,tp,vmvs,nissui,Nissui,NISSUI,50,x,100\r\n"
                       "1333,ts,vmvs,maruha,Maruha,MARUHA,50,x,100\r\n"
                       "7203,tp,vmvs,toyota,Toyota,TOYOTA,3700,x,100\r\n"
                       "7203,n,etf,toyota,Toyota,TOYOTA,3700,x,100\r\n"
                       "I102,i,vmvs,idx,Index,IDX,0,x,1\r\n"
                       "9984,q,vmvs,sbg,SoftBank,SBG,5250,x,100";
    WriteSeed("stock_master_text", "six_records", Text(rows));
    WriteSeed("stock_master_text", "bad_rows",
              Text("I5,i,vmvs,a,A,A,0,x,1\rI123456789012345678901,i,vmvs,a,A,A,0,x,1\r6758,tp,vmvs,s,S,S,40000,x,1\r"
                   "6758,tp,vmvs,s,S,S,1,x\r6758,tx,vmvs,s,S,S,1,x,1\r6758,tp"));
    std::string longName(70, 'n');
    longName += "\x83\x41";
    WriteSeed("stock_master_text", "long_names",
              Text(("6758\tt1\tvmvs\t" + longName + "\t" + longName + "\t" + longName + "\t1\tx\t100\n").c_str()));
}

// Downloaded texts in each encoding, under each of the target's choices.
void WriteJapaneseTextSeeds()
{
    const std::string texts[][2] = {
        {"ascii", "1301,abc\r\n1332,def\r\n"},
        {"shift_jis", "1301,\x8a\xbf\x8e\x9a\r\n"},
        {"euc", "1301,\xb4\xc1\xbb\xfa\x8e\xb1\x8f\xb0\xa1\r\n"},
        {"iso2022", "1301,\x1b$B4A;z\x1b(B\x1b(I1\x1b(B\r\n"},
        {"escape_then_high", "\x1b$B4A\x1b(B\xb4\xc1"},
        {"euc_alternating", "a\xb4\xc1" "b\xb4\xc1" "c\xb4\xc1"},
    };
    for (const auto& text : texts)
        for (uint8_t selector : {0x00, 0x01, 0x02, 0x03, 0x7d, 0xfe}) {
            Bytes seed(1, selector);
            seed.insert(seed.end(), text[1].begin(), text[1].end());
            WriteSeed("japanese_text", (text[0] + "_" + std::to_string(selector)).c_str(), seed);
        }
}

// --------------------------------------------------------------- settings packages

Bytes WithFirstByte(uint8_t first, const Bytes& rest)
{
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

void WriteRedirectLocationSeeds()
{
    const Bytes port80 = {80, 0};
    Bytes relative = port80, elsewhere = port80, login = port80;
    const std::string relativeText = "/data/2026/202611.php";
    const std::string elsewhereText = "http://127.0.0.2:8080/?x=1";
    const std::string loginText = "/?userid=me@mail.example&passwd=secret&hashcd=0123";
    relative.insert(relative.end(), relativeText.begin(), relativeText.end());
    elsewhere.insert(elsewhere.end(), elsewhereText.begin(), elsewhereText.end());
    login.insert(login.end(), loginText.begin(), loginText.end());
    WriteSeed("redirect_location", "relative", relative);
    WriteSeed("redirect_location", "elsewhere", elsewhere);
    WriteSeed("redirect_location", "login", login);
}

void WriteSettingsPackageSeeds()
{
    WriteSeed("settings_package_list", "four_lines", Text("pw\r\na.pw.1.zip\r\nnotes.txt\r\n\r\nB.PW.ZIP"));
    WriteSeed("net_diag_reply", "html_top", Text("<html>\r\n<head>"));
    WriteSeed("net_diag_reply", "empty", Text(""));
    WriteSeed("settings_package_list", "page", Text("<html>a.pw.zip</html>"));
    WriteSeed("settings_package_list", "unsafe_names", Text("../a.pw.zip\nc:b.zip\n.zip\nt..zip\n"));

    Bytes memo(static_cast<size_t>(MemoFileBytes(2)), 0);
    const int32_t header[2] = {2, kMemoRecordBytes};
    memcpy(memo.data(), header, sizeof header);
    memcpy(memo.data() + kMemoHeaderBytes + 48, "package memo", 12);
    WriteSeed("package_merge", "memos", WithFirstByte(1, memo));
    Bytes oldMemo(static_cast<size_t>(OldMemoFileBytes(1)), 0);
    const int32_t oldHeader[2] = {1, kOldMemoRecordBytes};
    memcpy(oldMemo.data(), oldHeader, sizeof oldHeader);
    WriteSeed("package_merge", "old_memos", WithFirstByte(1, oldMemo));
    Bytes lines(8 + 124 * 2, 0);
    const int32_t lineCount = 2;
    memcpy(lines.data(), &lineCount, sizeof lineCount);
    lines[8 + 88] = 2;   // an armed order state
    WriteSeed("package_merge", "trend_lines", WithFirstByte(0, lines));
    WriteSeed("package_merge", "old_trend_lines", WithFirstByte(2, lines));

    WriteSeed("zip_entry_names", "names", WithFirstByte(0, Text("x.pw.1/\nx.pw.1/tline.dat\nreadme.txt")));
    WriteSeed("zip_entry_names", "escapes", WithFirstByte(2, Text("../evil\n/abs\nC:drive\na/../../b")));
    WriteSeed("zip_entry_names", "archive", WithFirstByte(1, ZipImage({{"x.pw.1/memo.dat", "m"}, {"top.dat", "t"}})));
}

// The broker's replies and files: a valid example of each and a few broken ones.
void WriteBrokerSeeds()
{
    WriteSeed("broker_flat_reply", "login", Text("{\"p_no\":\"2\",\"p_errno\":\"0\",\"sResultCode\":\"0\",\"sUrlRequest\":\"x\"}"));
    WriteSeed("broker_flat_reply", "maintenance", Text("{\"p_errno\":\"9\",\"p_err\":\"service hours\"}"));
    WriteSeed("broker_flat_reply", "result_code", Text("{\"p_errno\":\"0\",\"sResultCode\":\"990004\",\"sResultText\":\"m\"}"));
    WriteSeed("broker_flat_reply", "number_value", Text("{\"p_errno\":0}"));
    WriteSeed("broker_reply_whole", "object", Text("{\"p_errno\":\"0\",\"a\":[{\"s\":\"x}]\\\"\"}]}\r\n"));
    WriteSeed("broker_reply_whole", "cut", Text("{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"7203\",\"pDPP\":\"70"));
    WriteSeed("broker_reply_whole", "html", Text("<html><body>{}</body></html>"));
    WriteSeed("broker_reply_whole", "nested", Text("[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]] "));
    WriteSeed("broker_market_price", "two_codes",
              Text("{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"101\",\"pDPP\":\"2500.5\",\"pDV\":"
                   "\"1234567.0\",\"tDPP:T\":\"15:00\"},{\"sIssueCode\":\"7203\",\"pDPP\":\"1234.5\",\"pDOP\":\"1200\","
                   "\"pDHP\":\"1250\",\"pDLP\":\"1190\",\"pDV\":\"100\",\"tDPP:T\":\"09:05\"}]}"));
    WriteSeed("broker_market_price", "error", Text("{\"p_errno\":\"2\"}"));
    WriteSeed("broker_market_price", "cut", Text("{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"321\",\"pDPP\":\""));
    WriteSeed("broker_history", "three_days",
              Text("{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[{\"sDate\":\"20261127\",\"pDOP\":\"1\",\"pDHP\":"
                   "\"3\",\"pDLP\":\"1\",\"pDPP\":\"2\",\"pDV\":\"10\"},{\"sDate\":\"20261130\",\"pDPP\":\"4\"},"
                   "{\"sDate\":\"20261301\",\"pDPP\":\"5\"}]}"));
    WriteSeed("broker_history", "expired", Text("{\"p_errno\":\"2\",\"p_err\":\"session\"}"));
    WriteSeed("history_splits", "one_split",
              Text("{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[{\"sDate\":\"20240401\",\"pDOP\":\"1\","
                   "\"pSPUO\":\"1\",\"pSPUC\":\"2\"},{\"sDate\":\"20240402\",\"pSPUO\":\"\",\"pSPUC\":\"\"}]}"));
    WriteSeed("history_splits", "consolidation", Text("[{\"sDate\":\"20200101\",\"pSPUO\":\"10\",\"pSPUC\":\"1.5\"}]"));
    WriteSeed("history_splits", "zero_after", Text("{\"sDate\":\"20200101\",\"pSPUO\":\"1\",\"pSPUC\":\"0\"}"));
    WriteSeed("history_splits", "cut", Text("{\"sDate\":\"20200101\",\"pSPUO\":\"1"));
    BrokerSession session = {};
    session.open = 1;
    snprintf(session.requestUrl, sizeof session.requestUrl, "https://api.example/e_api_v4r10/request/");
    snprintf(session.priceUrl, sizeof session.priceUrl, "https://api.example/e_api_v4r10/price/");
    snprintf(session.jsonFormat, sizeof session.jsonFormat, "5");
    session.requestNumber = 42;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&session);
    WriteSeed("broker_access_file", "session", Bytes(bytes, bytes + sizeof session));
    WriteSeed("broker_access_file", "one_byte_short", Bytes(bytes, bytes + sizeof session - 1));
    WriteSeed("broker_stop_file", "soon", Text("1924992000\r\n"));
    WriteSeed("broker_stop_file", "negative", Text("-5\r\n"));
    WriteSeed("broker_stop_file", "text", Text("abc\r\n"));
    // The login's URLs are enciphered for the target's stand-in cipher (xor 0x5A).
    WriteSeed("broker_login_reply", "granted",
              Text("{\"p_no\":\"2\",\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sUrlRequest\":\""
                   "Mi4uKmB1dWtobXRqdGp0a3U/BTsqMwUsbihranUoPysvPykudQ==\",\"sUrlPrice\":\""
                   "teHlMi4uKmB1dWtobXRqdGp0a3U/BTsqMwUsbihranUqKDM5P3U=\",\"sUpdateInformWebDocument\":\"20261215\"}"));
    WriteSeed("broker_login_reply", "phone", Text("{\"sResultCode\":\"10089\",\"p_errno\":\"0\",\"sResultText\":\"x\"}"));
    WriteSeed("broker_login_reply", "unread", Text("{\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sKinsyouhouMidokuFlg\":\"1\"}"));
    WriteSeed("broker_login_reply", "clock", Text("{\"sResultCode\":\"1\",\"p_err\":\"bad p_sd_date\"}"));
    WriteSeed("broker_login_reply", "not_found", Text("<h1>404 Not Found</h1>"));
    WriteSeed("broker_masters", "market",
              Text("{\"p_errno\":\"0\",\"aList\":[{\"sIssueCode\":\"7203\",\"sZyouzyouSizyou\":\"00\","
                   "\"sZyouzyouKubun\":\"01\",\"sIssueKubunC\":\"01\",\"sZyouzyouHaisiDay\":\"0\"},"
                   "{\"sIssueCode\":\"7203\",\"sZyouzyouSizyou\":\"02\"},{\"sIssueCode\":\"101\","
                   "\"sZyouzyouHaisiDay\":\"20261130\"}]}"));
    WriteSeed("broker_masters", "issues",
              Text("{\"aList\":[{\"sIssueCode\":\"7203\",\"sIssueName\":\"\x83\x67\x83\x88\x83\x5e\","
                   "\"sIssueNameKana\":\"TOYOTA\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":\"3700\"},"
                   "{\"sIssueCode\":\"1004\",\"sIssueName\":\"x\",\"sGyousyuCode\":\"9999\"},"
                   "{\"sIssueCode\":\"2000\",\"sIssueName\":\"y\",\"sGyousyuCode\":\"0050\"}]}"));
    WriteSeed("json_string_in_range", "member", WithFirstByte(40, Text("{\"sDate\":\"20261201\",\"pDPP\":\"12.5\"}")));
    WriteSeed("json_string_in_range", "outside", WithFirstByte(3, Text("{\"sIssueCode\":\"7203\"}")));
}

// Code lists of a group import: ASCII and full-width codes, duplicates,
// names after the codes, short and broken lines.
void WriteCodeListSeeds()
{
    WriteSeed("code_list", "ascii_crlf", Text("7203\r\n1301 name\r\n9984,x\r\n"));
    WriteSeed("code_list", "full_width", Text("\x82\x56\x82\x51\x82\x4f\x82\x52\n7203\n\x82\x50\x82\x52\x82\x4f\x82\x50"));
    WriteSeed("code_list", "broken_lines", Text("72\n\n72 03\nA203\n130A\n720\x82"));
    std::string many;
    for (int k = 0; k < 5003; ++k) many += std::to_string(1000 + k) + "\n";
    WriteSeed("code_list", "over_the_limit", Text(many.c_str()));
}

// The spreadsheet link's messages in each form of the target (first byte),
// and order files with their sixth tokens.
void WriteRssSeeds()
{
    // The form byte, then the fields joined by NUL.
    auto form = [](char kind, std::initializer_list<std::string> fields) {
        std::string text(1, kind);
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) text += '\0';
            text += field;
            first = false;
        }
        return text;
    };
    const std::pair<const char*, std::string> messages[] = {
        {"raw_wait", form(0, {"WAIT", "12"})},
        {"wait_count", form(1, {"300"})},
        {"wait_negative", form(1, {"-7"})},
        {"price_row", form(2, {"1000", "990", "1010", "980", "500", "2026/12/01", "09:15:30"})},
        {"price_no_open", form(2, {"1000", "", "1010"})},
        {"price_bad_date", form(2, {"1", "1", "1", "1", "-1", "2026/13/01", "0"})},
        {"price_impossible", form(2, {"1000", "990", "970", "980", "-1", "2099/12/31", "99:99:99"})},
        {"reply_placed", form(3, {"4242"})},
        {"reply_text", form(3, {"4242,\x94\xad\x92\x8d\x83\x8d\x83\x62\x83\x4e\x92\x86"})},
        {"order_list", form(4, {"777\",\"a\",\"b\""})},
        {"order_list_escape", form(4, {"..\\\\stock\",\"a\""})},
        {"order_id_list_raw", form(0, {"\"RssOrderIDList\",\"4242\",\"a\",\"b\",\"c\",\"777\""})},
    };
    for (const auto& [name, text] : messages) WriteSeed("rss_message", name, Bytes(text.begin(), text.end()));
    const std::pair<const char*, std::string> files[] = {
        {"named_list", "\"RssOrderIDList\",\"1\",\"a\",\"b\",\"c\",\"777\"\r\n\xff" "L1\r\nL2\r\n"},
        {"dash_then_name", "\"x\",\"1\",\"a\",\"b\",\"c\",\"-\"\r\"x\",\"1\",\"a\",\"b\",\"c\",\"777\"\xff" "L"},
        {"escaping_name", "\"x\",\"1\",\"a\",\"b\",\"c\",\"..\\\\keep\"\n"},
        {"no_line_end", std::string(3000, ',')},
    };
    for (const auto& [name, text] : files) WriteSeed("rss_order_files", name, Bytes(text.begin(), text.end()));
}

// --------------------------------------------------------------- online replies

void WriteOnlineReplySeeds()
{
    const std::string hash = "0123456789abcdef0123456789ABCDEF";
    WriteSeed("version_list", "match_and_skip",
              Text("21\t0\t0\tx\t21\t0\t9\ty\t2026\t1\t1\nold\n-\n22\t0\t0\tx\t22\t0\t1\ty\t2026\t12\t1\nnew\n-\n"));
    WriteSeed("version_list", "no_date", Text("22\t0\t0\tx\t22\t1\t0\ty\t-1\t0\t0\r\nnotes\r\n-\r\n.........."));
    WriteSeed("version_list", "version_256", Text("22\t0\t0\tx\t22\t0\t256\ty\t2026\t12\t1\nn\n-\n.........."));
    WriteSeed("version_list", "cut_short", Text("22\t0\t0\tx\t22\t0"));
    WriteSeed("service2_reply", "login", Text((hash + "\t127.0.0.1\r\n").c_str()));
    WriteSeed("service2_reply", "error_60001", Text("@ErrorCode:60001"));
    WriteSeed("service2_reply", "no_tab", Text(hash.c_str()));
    WriteSeed("service2_reply", "password", Text("a&b#c%d+e f"));
    WriteSeed("service2_file_list",
              "list", Text("\tinf20261130g,1\r\ninf20261201g,2\r\nday20261201g\ndmo20261100g\ndevstksplitg\n"));
    WriteSeed("service2_file_list", "bad_digits", Text("inf2026120xg\nday2026120g\n"));
    WriteSeed("service2_split_list", "rows", Text("1301,20260401,x,1:2\r\n7203,20260501,,1:5\r\n"));
    WriteSeed("service2_split_list", "long_code", Text("1234567890123456,20260401,x,1:3\n"));
    WriteSeed("service2_split_list", "byte_order_mark", Text("\xEF\xBB\xBF" "1301,20260401,x,1:2\n"));
    WriteSeed("service2_stock_master", "info_and_day",
              Text("\x80" "1301,Kyokuyo,KYOKUYOU,1,2,3\r\n7203,Toyota,TOYOTA,4,5,6\r\n"
                   "20261130,1301,n,1,1,1,1,1\r\n20261130,1301,tp,1,1,1,1,1\r\n20261130,7203,ts,1,1,1,1,1\r\n"));
    WriteSeed("zip_extract", "files_and_folders",
              ZipImage({{"DEDovor.exe", "MZ"}, {"sub/", ""}, {"sub/notes.txt", "notes"}}));
    WriteSeed("zip_extract", "escape", ZipImage({{"ok.txt", "ok"}, {"../../x", "evil"}, {"C:\\x", "evil"}}));
    WriteSeed("zip_extract", "stored", ZipImage({{"a/b/c.txt", std::string(3000, 'c')}}, 0));
}

// The split list and stock master as the user edits them, and line ends.
void WriteTextExportSeeds()
{
    WriteSeed("ken_text", "exported", Text("\x94\x4e,\x8c\x8e,\x93\xfa,header\r\n2026,1,5,7203,2.00\r\n"
                                           "2024,12,31,9984,0.50\r\n2025,3,1,130A,1.15\r\n"));
    WriteSeed("ken_text", "bad_dates_and_ratios", Text("2026,2,30,7203,2\n2026,13,1,7203,2\r2026,1,5,72031,2\r\n"
                                                       "2026,1,5,7203,0\n2026\t1\t7\t9984\t0.333\n1,1,1,0000,9999.99"));
    // The first byte chooses the records held ahead (none, 16, 4,999, 5,000).
    WriteSeed("stock_master_import", "exported",
              Text("\x01\x83\x52\x81\x5b\x83\x68,name\r\n1301,Kyokuyo,kyokuyo,K,1,256,50,100\r\n"
                   "7203,Toyota,toyota,T,1,256,3700,100\r\n7203,Toyota Motor,t,T,2,512,3700,100\r\n"));
    WriteSeed("stock_master_import", "index_codes", Text("\x02I102,Index,i,I,1,256,0,1\nI5,Bad,b,B,1,256,0,1\n"
                                                         "1001,Nikkei,n,N,1,256,0,1\n9984,,x,x,1,256,0,1\n"));
    WriteSeed("stock_master_import", "full_master", Text("\x03""1301,New,n,N,1,256,50,100\r\n2000,Same,s,S,1,256,50,100\r\n"));
    // A selector (records ahead, quote page answering), the stock list, a
    // zero byte, the price list.
    const std::string prices = "date,code,market,open,high,low,close,volume\r\n20261204,7203,t1,1,1,1,1,100\r\n"
                               "20261204,7203,n,1,1,1,1,500\r\n20261204,I1,i,1,1,1,1,900\r\n";
    const std::string list = "7203,Toyota,toyota,64,16,100\r\n3000,Quoted,q,1,2,3\r\n1050,Index,i,0,0,0\r\n";
    const std::string quoted = std::string("\x05") + list + std::string(1, '\0') + prices + "\x93\x8c\x8b\x9e";
    const std::string unquoted = std::string("\x03") + list + std::string(1, '\0') + prices;
    WriteSeed("last_day_price_list", "quoted", Bytes(quoted.begin(), quoted.end()));
    WriteSeed("last_day_price_list", "unquoted_full", Bytes(unquoted.begin(), unquoted.end()));
    WriteSeed("quote_page_market", "tokyo", Text("<p>\x93\x8c\x8b\x9e" "1\x95\x94</p>\x81\x79\x82\xb2\x92\x8d\x88\xd3\x81\x7a JASDAQ"));
    // Two bytes of start position, then the text.
    Bytes mixed = {0, 0}, lone = {0, 1};
    const Bytes mixedText = Text("ab\r\ncd\ref\ngh"), loneText = Text("\n\n\r\r\n");
    mixed.insert(mixed.end(), mixedText.begin(), mixedText.end());
    lone.insert(lone.end(), loneText.begin(), loneText.end());
    WriteSeed("line_end", "mixed", mixed);
    WriteSeed("line_end", "lone_lf_start", lone);
}

// The credential store and key files: a key the generator makes in each
// form, a store holding it, and a few broken ones.
void WriteCredentialSeeds()
{
    EVP_PKEY* key = EVP_RSA_gen(1024);
    unsigned char* pkcs1 = nullptr;
    const int pkcs1Length = i2d_PrivateKey(key, &pkcs1);
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    unsigned char* pkcs8 = nullptr;
    const int pkcs8Length = i2d_PKCS8_PRIV_KEY_INFO(info, &pkcs8);
    const Bytes der1(pkcs1, pkcs1 + pkcs1Length), der8(pkcs8, pkcs8 + pkcs8Length);
    std::string base64(static_cast<size_t>(pkcs1Length) * 2 + 4, '\0');
    base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), pkcs1, pkcs1Length)));
    WriteSeed("credential_key", "pkcs1_der", der1);
    WriteSeed("credential_key", "pkcs8_der", der8);
    WriteSeed("credential_key", "pkcs1_base64", Bytes(base64.begin(), base64.end()));
    const std::string pem = "-----BEGIN RSA PRIVATE KEY-----\r\n" + base64 + "\r\n-----END RSA PRIVATE KEY-----\r\n";
    WriteSeed("credential_key", "pkcs1_pem", Bytes(pem.begin(), pem.end()));
    WriteSeed("credential_key", "cut_der", Bytes(der1.begin(), der1.begin() + der1.size() / 2));
    uint8_t* sealed = nullptr;
    size_t sealedLength = 0;
    if (ProtectForUser(der1.data(), der1.size(), &sealed, &sealedLength)) {
        int64_t imageSize = 0;
        uint8_t* image = BuildCredentialStoreImage("AUTH-ID", sealed, static_cast<uint32_t>(sealedLength), &imageSize);
        const Bytes store(image, image + imageSize);
        WriteSeed("credential_store", "store", store);
        Bytes later = store;
        later[4] = 2;
        later.insert(later.end(), 16, 0xAB);
        WriteSeed("credential_store", "version_2_longer", later);
        WriteSeed("credential_store", "one_byte_short", Bytes(store.begin(), store.end() - 1));
        FreeCryptoBytes(image);
        FreeCryptoBytes(sealed);
    }
    OPENSSL_free(pkcs1);
    OPENSSL_free(pkcs8);
    PKCS8_PRIV_KEY_INFO_free(info);
    EVP_PKEY_free(key);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: velmora_fuzz_seeds <corpus root>\n");
        return 2;
    }
    g_corpusRoot = fs::absolute(argv[1]);
    if (!MakeDataFolder()) {
        fprintf(stderr, "velmora_fuzz_seeds: cannot make a temporary data folder\n");
        return 1;
    }
    WriteDailyFileSeeds();
    WriteStockMasterSeeds();
    WriteStockTableSeeds();
    WriteCsvTextSeeds();
    WritePriceListSeeds();
    WriteZipArchiveSeeds();
    WriteAdrFileSeeds();
    WriteSplitTableSeeds();
    WriteSettingsImageSeeds();
    WritePrivateSettingsSeeds();
    WritePaletteFileSeeds();
    WritePrintSettingsSeeds();
    WriteGroupFileSeeds();
    WriteSignalFileSeeds();
    WriteScenarioFileSeeds();
    WriteScreenPatternFileSeeds();
    WriteMemoFileSeeds();
    WriteInfoTextSeeds();
    WriteTrendLineFileSeeds();
    WriteJapaneseTextSeeds();
    WriteSheetFileSeeds();
    WriteSimSheetFileSeeds();
    WriteSettingsPackageSeeds();
    WriteBrokerSeeds();
    WriteCodeListSeeds();
    WriteRssSeeds();
    WriteOnlineReplySeeds();
    WriteTextExportSeeds();
    WriteCredentialSeeds();
    WriteRedirectLocationSeeds();

    FreeDailyCache();
    FreeStockTable();
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(g_dataFolder, error);
    if (g_failures) return 1;
    printf("fuzz seeds written to %s\n", g_corpusRoot.string().c_str());
    return 0;
}
