// Fuzz target: the input as both broker masters. As the market master it is
// read and merged (codes strictly ascending afterwards, every entry found
// by its code); as the issue master it is applied to a small table with and
// without the market entries, then the delistings and the main indices:
// the table stays sorted, holds no code twice and no "1004", and keeps
// "1001" to "1003" with market 6.
#include "FuzzSupport.h"

#include "online/BrokerMaster.h"

#include <vector>

namespace {

void ResetTable()
{
    g_stockTable->count = 0;
    for (const char* code : {"1001", "1301", "7203", "9984"}) {
        const int index = g_stockTable->count++;
        ClearStockRecord(index);
        g_stockTable->records[index].info.code = TextToStockCode(code);
        g_stockTable->records[index].info.market = 1;
    }
    SortStockTable();
}

void CheckTable()
{
    const StockTable& table = *g_stockTable;
    for (int i = 1; i < table.count; ++i)
        FUZZ_CHECK(CompareStockCodes(table.records[i - 1].info.code, table.records[i].info.code) < 0);
    FUZZ_CHECK(FindStockIndex(TextToStockCode("1004")) < 0);
    for (const char* code : {"1001", "1002", "1003"}) {
        const int index = FindStockIndex(TextToStockCode(code));
        FUZZ_CHECK(index >= 0 && table.records[index].info.market == kIndexMarket);
    }
    for (int i = 0; i < table.count; ++i) {
        FUZZ_CHECK(memchr(table.records[i].info.name, 0, sizeof table.records[i].info.name) != nullptr);
        FUZZ_CHECK(memchr(table.records[i].info.reading, 0, sizeof table.records[i].info.reading) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzDataFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<BrokerMarketEntry> entries(kBrokerMarketEntries);
    const int read = ReadBrokerMarketMaster(text.c_str(), text.size(), entries.data(), kBrokerMarketEntries);
    FUZZ_CHECK(read >= 0 && read <= kBrokerMarketEntries);
    const int merged = MergeBrokerMarketEntries(entries.data(), read);
    FUZZ_CHECK(merged >= 0 && merged <= read);
    for (int i = 0; i < merged; ++i) {
        if (i > 0) FUZZ_CHECK(CompareCodesAscending(&entries[i - 1], &entries[i]) < 0);
        FUZZ_CHECK(FindMasterEntryByCode(entries.data(), merged, entries[i].code) == &entries[i]);
        FUZZ_CHECK(entries[i].market <= 4 && (entries[i].listed == 0 || entries[i].market != 0));
    }
    for (const bool withMarket : {false, true}) {
        ResetTable();
        BrokerMasterChanges changes = {};
        ApplyBrokerIssueMaster(text.c_str(), text.size(), withMarket ? entries.data() : nullptr,
                               withMarket ? merged : 0, &changes);
        if (withMarket) DeleteDelistedStocks(entries.data(), merged, 20261201, &changes);
        EnsureMainIndices(&changes);
        CheckTable();
    }
    FlushAndFreeDailyCache();
    ReturnToFuzzStartFolder();
    return 0;
}
