// velmora_fuzz_seeds <corpus root>: writes the starting corpus of every fuzz
// target into <root>/<target>/ (the target's name without "_fuzz"): a small
// valid example made with the program's own save functions where they
// exist, and a few broken variants of it. The program's files are written
// in a temporary data folder and copied from there.
#include "platform/Platform.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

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

}  // namespace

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

    FreeDailyCache();
    FreeStockTable();
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(g_dataFolder, error);
    if (g_failures) return 1;
    printf("fuzz seeds written to %s\n", g_corpusRoot.string().c_str());
    return 0;
}
