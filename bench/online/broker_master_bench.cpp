// The broker's issue master for 4,000 issues applied to a table of 3,500
// stocks (500 issues are new): the parse with the table update beside one
// plain scan of the text for its code keys.
#include "online/BrokerMaster.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Both benchmarks go over one generated text, built on the first call and kept, so their times are
// for the same bytes. The update works on the global stock table, which is refilled with the clock
// stopped before each iteration, so that every run meets the same missing codes. The scan needs no
// table.
constexpr int kIssues = 4000;
constexpr int kKnownStocks = 3500;
constexpr char kKey[] = "\"sIssueCode\":\"";

const std::string& IssueText()
{
    static std::string text;
    if (!text.empty()) return text;
    text = "{\"p_errno\":\"0\",\"aCLMStkIssueMstKabu\":[";
    for (int i = 0; i < kIssues; ++i) {
        char object[320];
        snprintf(object, sizeof object,
                 "{\"sIssueCode\":\"%04d\",\"sIssueName\":\"\x83\x65\x83\x58\x83\x67%d\",\"sIssueNameKana\":\"TESUTO%d\","
                 "\"sIssueNameRyaku\":\"T%d\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":\"%s\",\"sZyouzyouKubun\":\"01\"},",
                 2000 + i, i, i, i, i % 2 ? "3050" : "3700");
        text += object;
    }
    // Every issue ends in a comma, so an empty object closes the array and keeps the JSON valid.
    // It has no code key: the scan still counts 4,000.
    text += "{}]}";
    return text;
}

void MakeTable()
{
    g_stockTable->count = 0;
    for (int i = 0; i < kKnownStocks; ++i) {
        const int index = g_stockTable->count++;
        ClearStockRecord(index);
        char code[8];
        // The integer division spreads the gaps: i = 6 gives 2006 but i = 7 gives 2008, so every
        // eighth code of the text, 2007 first, is absent here.
        snprintf(code, sizeof code, "%04d", 2000 + (i * kIssues) / kKnownStocks);
        g_stockTable->records[index].info.code = TextToStockCode(code);
    }
    SortStockTable();
}

void BM_ApplyIssueMaster(benchmark::State& state)
{
    const std::string& text = IssueText();
    // After SkipWithError the loop below is not entered, so MakeTable does not run without a
    // table.
    if (!g_stockTable && !InitStockTable()) state.SkipWithError("no table");
    if (!g_priceCache && !InitDailyCache()) state.SkipWithError("no cache");
    for (auto _ : state) {
        state.PauseTiming();
        MakeTable();
        state.ResumeTiming();
        BrokerMasterChanges changes = {};
        ApplyBrokerIssueMaster(text.data(), text.size(), nullptr, 0, &changes);
        benchmark::DoNotOptimize(changes);
    }
}

void BM_PlainScan(benchmark::State& state)
{
    const std::string& text = IssueText();
    for (auto _ : state) {
        int keys = 0;
        for (size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1)) ++keys;
        benchmark::DoNotOptimize(keys);
    }
}

BENCHMARK(BM_ApplyIssueMaster)->Name("IssueMasterParseAndUpdate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Name("PlainScanOfTheText")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
