// The stock sheet's sort over 4,999 rows by a value column (turnover) and
// by name: the selection from the first row below the best key (the tests'
// reference) against the stable sort the sheet uses, keys included in
// both; and the value of one cell.
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/SheetSortReference.h"
#include "analysis/OperandValues.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int kTurnoverColumn = 7;
constexpr int kNameColumn = 1;

// A table of 4,999 stocks with random names and values (a tenth of the
// turnovers above 32 bits), and a sheet of all of them in table order.
StockSheet* PrepareSheet()
{
    static std::unique_ptr<StockSheet> sheet;
    if (sheet) return sheet.get();
    if (!InitStockTable()) exit(1);
    std::mt19937 random(11);
    g_stockTable->count = kSheetMaxRows;
    for (int i = 0; i < kSheetMaxRows; ++i) {
        StockRecord& record = g_stockTable->records[i];
        record.info.code = NumberToStockCode(static_cast<uint32_t>(1000 + i));
        for (int b = 0; b < 8; ++b) record.info.name[b] = static_cast<char>(0x81 + random() % 100);
        record.info.market = 1;
        for (int item = 0; item < kOperandItems; ++item)
            record.operandValues[kOperandToday][item] = static_cast<double>(random() % 1000000) * (i % 10 == 0 ? 1e4 : 1.0);
    }
    ResetStockLookupCache();
    sheet = std::make_unique<StockSheet>();
    InitSheetBlock(sheet.get());
    FillSheetWithAllStocks(sheet.get());
    return sheet.get();
}

void SelectionSort(benchmark::State& state, int column)
{
    StockSheet* source = PrepareSheet();
    auto sheet = std::make_unique<StockSheet>();
    static double keys[kSheetRowSlots];
    for (auto _ : state) {
        *sheet = *source;
        ComputeSheetSortKeys(*sheet, column, keys);
        OrderRowsBySelection(sheet.get(), keys, true);
        benchmark::DoNotOptimize(sheet->codes[0]);
    }
}

void StableSort(benchmark::State& state, int column)
{
    StockSheet* source = PrepareSheet();
    auto sheet = std::make_unique<StockSheet>();
    for (auto _ : state) {
        *sheet = *source;
        SortSheetRowsBy(sheet.get(), column, true);
        benchmark::DoNotOptimize(sheet->codes[0]);
    }
}

void BM_SelectionSortByTurnover(benchmark::State& state) { SelectionSort(state, kTurnoverColumn); }
void BM_StableSortByTurnover(benchmark::State& state) { StableSort(state, kTurnoverColumn); }
void BM_SelectionSortByName(benchmark::State& state) { SelectionSort(state, kNameColumn); }
void BM_StableSortByName(benchmark::State& state) { StableSort(state, kNameColumn); }

// Every value column of every row, once per iteration.
void BM_CellValue(benchmark::State& state)
{
    StockSheet* sheet = PrepareSheet();
    for (auto _ : state) {
        double sum = 0;
        for (int row = 0; row < sheet->rowCount; ++row)
            for (int column = kSheetFirstValueColumn; column < kSheetColumns; ++column)
                sum += GetSheetCellValue(*sheet, column, row);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * sheet->rowCount * (kSheetColumns - kSheetFirstValueColumn));
}

BENCHMARK(BM_SelectionSortByTurnover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortByTurnover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionSortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
