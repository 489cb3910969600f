// The real-trading simulator over the full demo market: 10,000 trades of
// 20 business days spread over its twenty years, run in the margin and in
// the cash account, the four sorts included. Reports the simulated days per
// second ("days_per_second") and, for the cash account, its time as a ratio
// to the margin account's in the same process ("ratio_to_margin").
#include "simulator/RealSim.h"
#include "simulator/SimSheetFile.h"
#include "stockdb/MarketCalendar.h"
#include "support/BenchMarket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kTrades = 10000;
constexpr int kDaysHeld = 20;

using Clock = std::chrono::steady_clock;

struct Free {
    void operator()(void* block) const { free(block); }
};

// Holds the generated trades in original_ and runs the simulator on the copy in sheet_, so each
// run begins with the same sheet whatever the one before left there. The market is loaded once, on
// the first Get.
class RealSimMarket {
public:
    static RealSimMarket& Get()
    {
        static RealSimMarket market;
        return market;
    }
    SimSheet* sheet() { return sheet_.get(); }
    RealSimBuffer* buffer() { return buffer_.get(); }

    // The seconds of one run of simulator 1 in the account; the days it simulated.
    double Run(int cashAccount, int* days)
    {
        // The copy and the choice of account come before the clock starts and are not part of the
        // measured time.
        memcpy(sheet_.get(), original_.get(), sizeof(SimSheet));
        // Simulator 1 is element 0 of realSim; the account is the only input that differs between
        // runs.
        sheet_->realSim[0].cashAccount = static_cast<int16_t>(cashAccount);
        const Clock::time_point start = Clock::now();
        RunRealSimulator(sheet_.get(), 1, buffer_.get());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        *days = 0;
        // The days are counted from the day-end rows the run left in the buffer, after the clock
        // has stopped.
        for (int r = 0; r < buffer_->rowCount; ++r) *days += buffer_->rows[r].kind == kRealRowDayEnd ? 1 : 0;
        return seconds;
    }

private:
    RealSimMarket()
    {
        path_ = LoadFullDemoMarket("velmora-realsim-bench-");
        original_.reset(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))));
        sheet_.reset(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))));
        buffer_.reset(AllocateRealSimBuffer());
        if (!original_ || !sheet_ || !buffer_) exit(1);
        InitSimSheet(original_.get(), 1000000);
        original_->scenario.side = 1;
        original_->realSim[0].startCapital = 10000000;
        original_->realSim[0].purchaseGuide = 300000;
        // The fixed seed draws the same trades in every process as long as the market is the same.
        std::mt19937 random(27);
        auto series = std::make_unique<PriceSeries>();
        for (int t = 0; t < kTrades; ++t) {
            const int stock = static_cast<int>(random() % static_cast<unsigned>(g_stockTable->count));
            LoadDailySeries(g_stockTable->records[stock].info.code, series.get());
            // A stock needs at least 22 bars to supply a trade. A shorter one is passed over
            // without a new draw, so the sheet can hold fewer than kTrades trades.
            if (series->count < kDaysHeld + 2) continue;
            // The highest entry is count - 22, which puts the exit 20 bars later at count - 2,
            // inside the series. With 22 bars the only entry is bar 0 and the exit is bar 20.
            const int entry = static_cast<int>(random() % static_cast<unsigned>(series->count - kDaysHeld - 1));
            TradeRecord& trade = original_->trades[original_->tradeCount++];
            trade.code = series->code ? series->code : g_stockTable->records[stock].info.code;
            trade.side = 1;
            trade.entryDate = series->bars[entry].date;
            trade.entryPrice = series->bars[entry].open;
            trade.exitDate = series->bars[entry + kDaysHeld].date;
            trade.exitPrice = series->bars[entry + kDaysHeld].close;
            trade.shares = 100;
            trade.exitReason = kExitCloseAfterDays;
            // Whole numbers from 0 to 99 over thousands of trades give many equal values.
            trade.conditionValues[0] = static_cast<double>(random() % 100);
        }
    }
    ~RealSimMarket() { UnloadFullDemoMarket(path_); }

    std::string path_;
    std::unique_ptr<SimSheet, Free> original_, sheet_;
    std::unique_ptr<RealSimBuffer, Free> buffer_;
};

// Argument 0 runs the margin account and 1 the cash account. The cash case also runs the margin
// account in each iteration, just before its own run, so that both are measured under like
// conditions; that extra run is not in the reported time.
void BM_RealSimulator(benchmark::State& state)
{
    RealSimMarket& market = RealSimMarket::Get();
    const int cash = static_cast<int>(state.range(0));
    double seconds = 0, marginSeconds = 0;
    int days = 0, runs = 0;
    for (auto _ : state) {
        int marginDays = 0;
        if (cash) marginSeconds += market.Run(0, &marginDays);
        const double run = market.Run(cash, &days);
        seconds += run;
        ++runs;
        state.SetIterationTime(run);
    }
    // The days of the last run stand for each run, since all start from the same sheet: 5,000 days
    // in 3 runs taking 1.5 seconds give 10,000 days per second.
    state.counters["days_per_second"] = seconds > 0 ? days * runs / seconds : 0;
    if (cash) state.counters["ratio_to_margin"] = marginSeconds > 0 ? seconds / marginSeconds : 0;
    // The buffer still holds the last run, which is the one of the account asked for.
    state.counters["rows"] = market.buffer()->rowCount;
}
BENCHMARK(BM_RealSimulator)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
