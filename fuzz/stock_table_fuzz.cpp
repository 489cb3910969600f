// Fuzz target: the stock table file stock.dat at start-up. The file is only
// read when it has exactly the table's size (23,880,008 bytes), so the
// first input byte chooses how the rest is used:
//   bits 0-1 = 0: the rest is stock.dat itself (a wrong size: the table is
//                 rebuilt) and also the stock master it is rebuilt from;
//   otherwise:    the rest is the beginning of a full-size image whose
//                 remainder is zero; bit 2 turns time-back mode on, and
//                 bit 3 then makes the same image its table stocktb.dat
//                 (otherwise that file is missing);
//   bits 4-6 = 7: let the rebuilt table be written to stock.dat; otherwise
//                 every write fails (the rebuild's write error path, and
//                 no 24 MB write for most inputs).
// A table read or rebuilt holds each code once, every one in range (a file
// with other codes is damaged and rebuilt). Then the table is searched by
// code and by name.
#include "FuzzSupport.h"

#include "observers/PlatformTestHooks.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kImageBytes = sizeof(StockTable);
constexpr size_t kLargestPrefix = 1 << 20;

// Set while BASEDATA\stockinf.dat holds the baseline master.
bool s_baselineMasterWritten = false;

// A small valid stock master, the source of every rebuild but the raw one.
void WriteBaselineMaster()
{
    if (s_baselineMasterWritten) return;
    s_baselineMasterWritten = true;
    static StockInfoFile* master = nullptr;
    if (!master) {
        master = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
        if (!master) abort();
        master->count = 10;
        for (int i = 0; i < 10; ++i) {
            master->records[i].code = NumberToStockCode(static_cast<uint32_t>(1301 + 100 * i));
            snprintf(master->records[i].name, sizeof master->records[i].name, "Stock %d", 1301 + 100 * i);
            master->records[i].market = 1;
            master->records[i].tradingUnit = 100;
        }
    }
    WriteFuzzFile("BASEDATA/stockinf.dat", master, sizeof(StockInfoFile));
}

// A table file of the full size: zero but for the prefix.
void WriteImageFile(const char* name, const uint8_t* prefix, size_t size)
{
    std::string path = EnsureFuzzDataFolder() + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kImageBytes)) != 0) abort();
    close(fd);
    if (size > 0) PatchFuzzFile(name, 0, prefix, size);
}

// The codes the image holds, as the loader must convert them, sorted.
std::vector<int32_t> ExpectedImageCodes(const uint8_t* prefix, size_t size)
{
    auto wordAt = [&](size_t offset) {
        uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i)
            if (offset + i < size) word |= static_cast<uint32_t>(prefix[offset + i]) << (8 * i);
        return word;
    };
    int32_t count = static_cast<int32_t>(wordAt(0));
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < count; ++i) codes.push_back(static_cast<int32_t>(wordAt(8 + sizeof(StockRecord) * static_cast<size_t>(i))));
    if (!codes.empty() && IsOldNumericCode(static_cast<uint32_t>(codes[0])))
        for (int32_t& code : codes) code = static_cast<int32_t>(NumberToStockCode(static_cast<uint32_t>(code)));
    std::sort(codes.begin(), codes.end());
    return codes;
}

void CheckTableShape()
{
    FUZZ_CHECK(g_stockTable && g_stockTable->count >= 0 && g_stockTable->count <= kMaxStocks);
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockInfoRecord& info = g_stockTable->records[i].info;
        FUZZ_CHECK(strnlen(info.name, sizeof info.name) < sizeof info.name);
        FUZZ_CHECK(strnlen(info.reading, sizeof info.reading) < sizeof info.reading);
        FUZZ_CHECK(strnlen(info.shortName, sizeof info.shortName) < sizeof info.shortName);
        // Every code one a lookup finds: in range and each once, whether read or rebuilt.
        FUZZ_CHECK(IsStockCodeInRange(info.code));
        if (i > 0) FUZZ_CHECK(CompareStockCodes(g_stockTable->records[i - 1].info.code, info.code) < 0);
    }
}

void CheckLookups(const uint8_t* data, size_t size)
{
    int count = g_stockTable->count;
    const int probes[] = {0, count / 3, count / 2, count - 1};
    for (int probe : probes) {
        if (probe < 0 || probe >= count) continue;
        PackedStockCode code = g_stockTable->records[probe].info.code;
        int found = FindStockIndex(code);
        FUZZ_CHECK(found >= 0 && found < count && g_stockTable->records[found].info.code == code);
        FUZZ_CHECK(FindStockIndex(code) == found);   // the lookup cache agrees
    }
    // A code made of the input's last bytes: found only where it is.
    PackedStockCode probe = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) probe = probe << 8 | data[size - 1 - i];
    int found = FindStockIndex(probe);
    bool present = false;
    for (int i = 0; i < count && !present; ++i) present = g_stockTable->records[i].info.code == probe;
    FUZZ_CHECK(present ? (found >= 0 && g_stockTable->records[found].info.code == probe) : found == -1);

    const int indices[] = {-1, 0, count, kMaxStocks - 1, kMaxStocks};
    for (int index : indices) {
        const char* name = GetStockNameByIndex(index);
        FUZZ_CHECK(name != nullptr);
        if (index < 0 || index >= kMaxStocks) FUZZ_CHECK(name[0] == 0);
    }
}

// The name search over the table with a needle from the input's end.
void CheckNameSearch(const uint8_t* data, size_t size)
{
    char needle[9] = {};
    size_t length = std::min<size_t>(size, 8);
    memcpy(needle, data + size - length, length);
    int matches = CountNameMatches(needle);
    FUZZ_CHECK(matches >= 0 && matches <= g_stockTable->count);
    int first = FindNextNameMatch(0, needle);
    FUZZ_CHECK((matches == 0) == (first == -1));
    if (matches == 0 || matches > 64) return;
    int seen = 0;
    for (int at = first; at >= 0; at = FindNextNameMatch(at + 1, needle)) {
        FUZZ_CHECK(at < g_stockTable->count);
        ++seen;
    }
    FUZZ_CHECK(seen == matches);
    FUZZ_CHECK(FindNextNameMatch(g_stockTable->count, needle) == -1);
}

// The size of the damaged stock.dat a rebuild kept aside (-1 when none).
// Every kept copy is removed, so that the next input finds the name free.
int64_t TakeKeptCopy()
{
    int64_t size = -1;
    const std::string& folder = EnsureFuzzDataFolder();
    DIR* listing = opendir(folder.c_str());
    if (!listing) abort();
    while (dirent* entry = readdir(listing)) {
        if (strncmp(entry->d_name, "stock_damaged_", 14) != 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        FUZZ_CHECK(size == -1 && stat(path.c_str(), &info) == 0);
        size = info.st_size;
        unlink(path.c_str());
    }
    closedir(listing);
    return size;
}

int32_t FailEveryWrite(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    uint8_t selector = data[0];
    const uint8_t* body = data + 1;
    size_t bodySize = std::min(size - 1, kLargestPrefix);
    bool raw = (selector & 3) == 0;
    memset(&g_settings, 0, sizeof g_settings);

    if (raw) {
        WriteFuzzFile("stock.dat", body, bodySize);
        WriteFuzzFile("BASEDATA/stockinf.dat", body, bodySize);
        s_baselineMasterWritten = false;
    } else {
        WriteBaselineMaster();
        WriteImageFile("stock.dat", body, bodySize);
        g_settings.timeBackMode = (selector & 4) ? 1 : 0;
        if (g_settings.timeBackMode && (selector & 8)) WriteImageFile("stocktb.dat", body, bodySize);
        else unlink((EnsureFuzzDataFolder() + "/stocktb.dat").c_str());
    }

    bool writesAllowed = (selector & 0x70) == 0x70;
    g_platformTestHooks.fileFault = writesAllowed ? nullptr : FailEveryWrite;
    FUZZ_CHECK(LoadStockTable());
    g_platformTestHooks.fileFault = nullptr;
    CheckTableShape();
    // A rebuild from a master that holds stocks keeps the damaged file aside
    // and writes the table; without one, stock.dat is left as it was.
    const int64_t kept = TakeKeptCopy();
    const bool tableMade = g_stockTable->count > 0;
    if (g_stockTableRebuilt) {
        FUZZ_CHECK(kept == (tableMade ? static_cast<int64_t>(raw ? bodySize : kImageBytes) : -1));
        if (tableMade && writesAllowed) FUZZ_CHECK(GetFileSizeByName("stock.dat") == static_cast<int64_t>(kImageBytes));
        if (!tableMade) FUZZ_CHECK(GetFileSizeByName("stock.dat") == static_cast<int64_t>(raw ? bodySize : kImageBytes));
    } else {
        FUZZ_CHECK(kept == -1);
    }
    if (raw) {
        FUZZ_CHECK(g_stockTableRebuilt);
        FUZZ_CHECK(g_settings.recalculationNeeded == 1 && g_settings.timeBackMode == 0);
    } else if (!g_stockTableRebuilt) {
        std::vector<int32_t> expected = ExpectedImageCodes(body, bodySize);
        FUZZ_CHECK(static_cast<int32_t>(expected.size()) == g_stockTable->count);
        for (int i = 0; i < g_stockTable->count; ++i)
            FUZZ_CHECK(expected[static_cast<size_t>(i)] == static_cast<int32_t>(g_stockTable->records[i].info.code));
    }
    CheckLookups(data, size);
    CheckNameSearch(data, size);
    ReturnToFuzzStartFolder();
    return 0;
}
