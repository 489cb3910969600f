// The demo market. Every stock gets its parameters from one planning
// sequence of random numbers and its prices from a sequence of its own, so
// the result depends only on the options, not on the order in which the
// worker threads write the files. The prices use only operations that IEEE
// arithmetic rounds exactly (no exp, log or pow, whose last bit differs
// between C libraries), so the files are the same bytes on Windows and
// natively.
#include "demodata/DemoMarket.h"

#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "app/LayerHooks.h"
#include "demodata/DemoNamesTexts.h"
#include "demodata/DemoFolderTexts.h"
#include "platform/Platform.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kIndexCount = 4;                     // "1001".."1004"
constexpr int kFirstOrdinaryCode = 1301;
constexpr int kLastOrdinaryCode = 9999;
constexpr int kMaxSplitsPerStock = 2;
constexpr int kMinDemoSplits = 1;
constexpr int kMaxDemoSplits = 20;
constexpr int kStocksPerSplit = 15;
constexpr int kMaxWriterThreads = 8;
constexpr int32_t kVolumeCap = 2000000000;        // below the i32 limit, with room to spare
constexpr double kTrendPull = 0.0015;             // per day: a deviation halves in about 460 days
constexpr double kLowestPrice = 30.0;             // whole yen get too coarse below
// The exchange asks for an investment unit (trading unit x price) of at most
// half a million yen; the program's default purchase amount of a million yen
// then buys at least one unit of every stock, and about its amount.
constexpr int64_t kLargestUnitAmount = 500000;
constexpr int kRecentBars = 22 * 12;              // the default back-test's last twelve months

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, small, fast and the same everywhere.

struct DemoRandom {
    uint64_t state;
};

uint64_t NextRandom(DemoRandom* random)
{
    uint64_t z = (random->state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

DemoRandom RandomFor(uint32_t seed, uint64_t stream)
{
    DemoRandom random = {static_cast<uint64_t>(seed) << 32 ^ stream * 0xd1342543de82ef95ull};
    NextRandom(&random);
    return random;
}

// Uniform in [0, 1).
double NextUnit(DemoRandom* random) { return static_cast<double>(NextRandom(random) >> 11) * 0x1.0p-53; }

int NextBelow(DemoRandom* random, int bound) { return static_cast<int>(NextUnit(random) * bound); }

// Mean 0, variance 1: the sum of four uniforms, whose tails end at 3.46;
// the rare jumps of the price paths supply the fat tails.
double NextNormal(DemoRandom* random)
{
    double sum = NextUnit(random) + NextUnit(random) + NextUnit(random) + NextUnit(random);
    return (sum - 2.0) * 1.7320508075688772;
}

bool IsPlausibleDate(PackedDate date)
{
    return DateYear(date) >= 1900 && DateYear(date) <= 2100 && DateMonth(date) >= 1 && DateMonth(date) <= 12 &&
           DateDay(date) >= 1 && DateDay(date) <= 31;
}

// The market's trading days, oldest first: those of the last `years` years
// up to the last day, the newest 5120 when there are more.
int BuildTradingDays(PackedDate lastDate, int years, PackedDate* days)
{
    int64_t last = DayNumberOfDate(lastDate);
    int firstYear = DateYear(lastDate) - years;
    int firstDay = std::min(DateDay(lastDate), DaysInMonth(firstYear, DateMonth(lastDate)));
    int64_t first = DayNumberOfDate(PackDate(firstYear, DateMonth(lastDate), firstDay)) + 1;
    int count = 0;
    for (int64_t day = last; day >= first && count < kMaxDailyBars; --day) {
        PackedDate date = DateOfDayNumber(day);
        if (IsDemoTradingDay(date)) days[count++] = date;
    }
    std::reverse(days, days + count);
    return count;
}

// ---------------------------------------------------------------------------
// Name parts, parsed from the code page 932 lists of DemoNames.ja.txt.

constexpr int kMaxNameParts = 160;
constexpr int kNamePartBytes = 48;

struct NamePart {
    char word[kNamePartBytes];
    char reading[kNamePartBytes];
    char third[kNamePartBytes];   // the sector of an industry word, the short name of an index
};

struct NamePartList {
    NamePart parts[kMaxNameParts];
    int count;
};

// Copies the field that starts at text up to one of the stop bytes (or the
// end) into out; returns the position of the stop byte. ',' and ':' are
// below 0x40, so they never occur inside a two-byte character.
const char* CopyField(const char* text, const char* stops, char* out)
{
    int length = 0;
    while (*text && !strchr(stops, *text)) {
        if (length < kNamePartBytes - 1) out[length++] = *text;
        ++text;
    }
    out[length] = 0;
    return text;
}

void ParseNameParts(const char* text, NamePartList* list)
{
    list->count = 0;
    while (*text && list->count < kMaxNameParts) {
        NamePart& part = list->parts[list->count++];
        char* fields[3] = {part.word, part.reading, part.third};
        for (char* field : fields) field[0] = 0;
        for (int f = 0; f < 3; ++f) {
            text = CopyField(text, ",:", fields[f]);
            if (*text != ':') break;
            ++text;
        }
        if (*text == ',') ++text;
    }
}

bool IsLeadByte932(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// Appends src to the zero-terminated text in out (size bytes) as far as
// whole characters fit.
void AppendWholeCharacters(char* out, int size, const char* src)
{
    int length = static_cast<int>(strlen(out));
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    while (*in) {
        int width = IsLeadByte932(in[0]) && in[1] ? 2 : 1;
        if (length + width > size - 1) break;
        for (int i = 0; i < width; ++i) out[length++] = static_cast<char>(*in++);
    }
    out[length] = 0;
}

struct DemoNameTables {
    NamePartList brands;
    NamePartList industries;
    NamePartList suffixes;
    NamePartList indices;
};

// ---------------------------------------------------------------------------
// The plan of the market.

struct SplitPlan {
    int bar;          // index of the ex-date bar within the stock's series
    int32_t ratio;
};

struct DemoStock {
    StockInfoRecord info;
    int firstDay;                 // index of the listing day among the trading days
    double startPrice;
    double drift;                 // per day
    double volatility;            // per day
    double baseVolume;            // shares on an ordinary day
    int splitCount;
    SplitPlan splits[kMaxSplitsPerStock];
    // Filled by the writer.
    int32_t barCount;
    DailyBar lastBar;
};

// Sectors by code band, roughly as the exchange numbers its stocks; the
// sectors are 1..33 in the usual order of the 33 industries.
int SectorOfCode(int code)
{
    static const struct {
        int firstCode;
        int sector;
    } kBands[] = {
        {1300, 1},  {1500, 2},  {1700, 3},  {2000, 4},  {2100, 33}, {2500, 4},  {3000, 5},  {3600, 25},
        {3700, 6},  {3900, 25}, {4000, 7},  {4500, 8},  {4600, 7},  {4700, 25}, {4800, 7},  {5000, 9},
        {5100, 10}, {5200, 11}, {5400, 12}, {5700, 13}, {5900, 14}, {6000, 15}, {6500, 16}, {7000, 17},
        {7300, 27}, {7700, 18}, {7800, 19}, {8000, 26}, {8200, 27}, {8300, 28}, {8500, 31}, {8600, 29},
        {8700, 30}, {8800, 32}, {9000, 21}, {9100, 22}, {9200, 23}, {9300, 24}, {9400, 25}, {9500, 20},
        {9600, 33}, {9800, 27}, {9900, 33},
    };
    int sector = 1;
    for (const auto& band : kBands)
        if (code >= band.firstCode) sector = band.sector;
    return sector;
}

// Mostly the three main markets of Tokyo; never 6, the market of the indices.
int ChooseMarket(DemoRandom* random)
{
    static const int kOtherMarkets[] = {4, 5, 7, 8, 9, 10, 11, 12};
    double u = NextUnit(random);
    if (u < 0.42) return 1;
    if (u < 0.74) return 2;
    if (u < 0.92) return 3;
    return kOtherMarkets[NextBelow(random, 8)];
}

// The reader of daily files drops the bars of these stocks before a fixed
// date; a demo stock under one of them would not load with its record's bar
// count, so the codes are not used.
bool IsCodeWithFixedCut(int code) { return code == 8303 || code == 8198 || code == 6648 || code == 8187 || code == 8304; }

// Chooses `wanted` distinct codes between 1301 and 9999 in ascending order
// (selection sampling: each code is taken with the chance of the places
// still open).
void ChooseOrdinaryCodes(DemoRandom* random, int wanted, std::vector<int>* codes)
{
    int available = 0;
    for (int code = kFirstOrdinaryCode; code <= kLastOrdinaryCode; ++code) available += !IsCodeWithFixedCut(code);
    for (int code = kFirstOrdinaryCode; code <= kLastOrdinaryCode && wanted > 0; ++code) {
        if (IsCodeWithFixedCut(code)) continue;
        if (NextUnit(random) * available < wanted) {
            codes->push_back(code);
            --wanted;
        }
        --available;
    }
}

PackedStockCode PackNumber(int code)
{
    char text[8];
    snprintf(text, sizeof text, "%04d", code);
    return TextToStockCode(text);
}

void SetTexts(StockInfoRecord* info, const char* name1, const char* name2, const char* name3, const char* reading1,
              const char* reading2, const char* reading3, const char* shortName)
{
    for (const char* part : {name1, name2, name3}) AppendWholeCharacters(info->name, kStockNameBytes, part);
    for (const char* part : {reading1, reading2, reading3}) AppendWholeCharacters(info->reading, kStockReadingBytes, part);
    AppendWholeCharacters(info->shortName, kStockShortNameBytes, shortName);
}

void PlanIndex(int which, const DemoNameTables& names, DemoStock* stock)
{
    // Start values, volatility and volume of the four indices. The folder
    // keeps an index's volume in thousands of shares, as the data service
    // sends it: about 1.5 billion shares a day on the main index.
    static const struct {
        double start, drift, volatility, volume;
    } kIndices[kIndexCount] = {
        {16000.0, 0.00016, 0.0130, 1.5e6},
        {1500.0, 0.00012, 0.0110, 2.0e6},
        {900.0, 0.00002, 0.0170, 1.2e5},
        {2500.0, 0.00012, 0.0120, 4.0e5},
    };
    StockInfoRecord& info = stock->info;
    info.code = PackNumber(1001 + which);
    const NamePart& part = names.indices.parts[which % std::max(names.indices.count, 1)];
    SetTexts(&info, part.word, "", "", part.reading, "", "", part.third);
    info.market = 6;
    info.listedMarkets = GetMarketFlag(6);
    info.sector = 1;
    info.tradingUnit = 1;
    stock->firstDay = 0;
    stock->startPrice = kIndices[which].start;
    stock->drift = kIndices[which].drift;
    stock->volatility = kIndices[which].volatility;
    stock->baseVolume = kIndices[which].volume;
}

// The k-th stock of a sector takes the k-th brand of a stride through the
// brand list, so that the stocks of one sector rarely share a name.
const NamePart& BrandForStock(const DemoNameTables& names, int sector, int serialInSector)
{
    static const int kStrides[] = {37, 31, 29, 23, 19, 17, 13, 11, 7};
    int brands = std::max(names.brands.count, 1);
    int stride = 1;
    for (int candidate : kStrides)
        if (brands % candidate != 0) {
            stride = candidate;
            break;
        }
    return names.brands.parts[(sector * 7 + serialInSector * stride) % brands];
}

const NamePart& IndustryWordFor(const DemoNameTables& names, int sector, DemoRandom* random)
{
    int matching = 0;
    for (int i = 0; i < names.industries.count; ++i) matching += atoi(names.industries.parts[i].third) == sector;
    int pick = matching ? NextBelow(random, matching) : 0;
    for (int i = 0; i < names.industries.count; ++i)
        if (atoi(names.industries.parts[i].third) == sector && pick-- == 0) return names.industries.parts[i];
    return names.industries.parts[0];
}

void PlanStockNames(const DemoNameTables& names, int serialInSector, DemoRandom* random, StockInfoRecord* info)
{
    const NamePart& brand = BrandForStock(names, info->sector, serialInSector);
    const NamePart& industry = IndustryWordFor(names, info->sector, random);
    const NamePart* suffix = nullptr;
    if (names.suffixes.count && NextUnit(random) < 0.1) suffix = &names.suffixes.parts[NextBelow(random, names.suffixes.count)];
    char shortName[kNamePartBytes * 2] = "";
    snprintf(shortName, sizeof shortName, "%s%s", brand.word, industry.word);
    SetTexts(info, brand.word, industry.word, suffix ? suffix->word : "", brand.reading, industry.reading,
             suffix ? suffix->reading : "", shortName);
}

void PlanOrdinaryStock(int code, int serialInSector, int tradingDays, const DemoNameTables& names, DemoRandom* random,
                       DemoStock* stock)
{
    StockInfoRecord& info = stock->info;
    info.code = PackNumber(code);
    info.sector = static_cast<int16_t>(SectorOfCode(code));
    info.market = static_cast<int16_t>(ChooseMarket(random));
    info.listedMarkets = GetMarketFlag(info.market);
    info.tradingUnit = NextUnit(random) < 0.1 ? 1000 : 100;
    PlanStockNames(names, serialInSector, random, &info);

    // About one stock in eight was listed during the period.
    stock->firstDay = 0;
    if (tradingDays >= 240 && NextUnit(random) < 0.12) stock->firstDay = 1 + NextBelow(random, tradingDays - 120);
    double u = NextUnit(random);
    stock->startPrice = 150.0 + 14850.0 * u * u * u;
    stock->drift = -0.0001 + 0.0004 * NextUnit(random);
    stock->volatility = 0.010 + 0.020 * NextUnit(random);
    double activity = NextUnit(random);
    stock->baseVolume = info.tradingUnit * (5.0 + 3000.0 * activity * activity * activity);
    if (NextUnit(random) < 0.05) stock->baseVolume *= 20.0;
}

int32_t ChooseSplitRatio(DemoRandom* random)
{
    static const int32_t kRatios[] = {100, 100, 100, 400, 900};   // 1:2, 1:5, 1:10
    return kRatios[NextBelow(random, 5)];
}

// A few splits, on ordinary stocks with enough bars; the first one chosen
// gets two, so that the adjustment of several records is exercised.
int PlanSplits(std::vector<DemoStock>* stocks, int tradingDays, DemoRandom* random)
{
    int ordinary = static_cast<int>(stocks->size()) - kIndexCount;
    int wanted = std::clamp(ordinary / kStocksPerSplit, kMinDemoSplits, kMaxDemoSplits);
    int planned = 0;
    for (int attempt = 0; attempt < 50 * wanted && planned < wanted; ++attempt) {
        DemoStock& stock = (*stocks)[kIndexCount + NextBelow(random, ordinary)];
        int bars = tradingDays - stock.firstDay;
        if (stock.splitCount || bars < 60) continue;
        int twice = planned == 0 && bars >= 200 && wanted - planned >= 2 ? 2 : 1;
        int lastBar = 20;
        for (int s = 0; s < twice; ++s) {
            int room = bars - 5 - lastBar - (twice - 1 - s) * 20;
            int bar = lastBar + 1 + NextBelow(random, std::max(room, 1) / (twice - s));
            stock.splits[stock.splitCount++] = {bar, ChooseSplitRatio(random)};
            lastBar = bar + 20;
        }
        planned += twice;
    }
    return planned;
}

bool LoadNameTables(DemoNameTables* names)
{
    ParseNameParts(kDemoBrandWords, &names->brands);
    ParseNameParts(kDemoIndustryWords, &names->industries);
    ParseNameParts(kDemoNameSuffixes, &names->suffixes);
    ParseNameParts(kDemoIndexNames, &names->indices);
    return names->brands.count > 0 && names->industries.count > 0 && names->indices.count >= kIndexCount;
}

bool PlanMarket(const DemoMarketOptions& options, int tradingDays, std::vector<DemoStock>* stocks)
{
    DemoNameTables* names = static_cast<DemoNameTables*>(calloc(1, sizeof(DemoNameTables)));
    if (!names || !LoadNameTables(names)) {
        free(names);
        return false;
    }
    DemoRandom random = RandomFor(options.seed, 0);
    stocks->assign(static_cast<size_t>(options.stocks), DemoStock{});
    for (int i = 0; i < kIndexCount; ++i) PlanIndex(i, *names, &(*stocks)[i]);
    std::vector<int> codes;
    ChooseOrdinaryCodes(&random, options.stocks - kIndexCount, &codes);
    int serialInSector[34] = {};
    for (size_t i = 0; i < codes.size(); ++i) {
        int sector = SectorOfCode(codes[i]);
        PlanOrdinaryStock(codes[i], serialInSector[sector]++, tradingDays, *names, &random, &(*stocks)[kIndexCount + i]);
    }
    PlanSplits(stocks, tradingDays, &random);
    free(names);
    return true;
}

// ---------------------------------------------------------------------------
// Prices.

int32_t RoundToInt(double value) { return static_cast<int32_t>(value + 0.5); }

// One day's return: drift and noise, now and then a jump, and a pull back
// towards the stock's trend line (the start price grown by the drift) that
// keeps twenty years of noise within a plausible range. (price - trend) /
// (price + trend) is about half the log distance near the line and stays
// within -1..1 far from it.
double NextReturn(const DemoStock& stock, double price, double trend, DemoRandom* random)
{
    double shock = NextNormal(random);
    if (NextUnit(random) < 0.003) shock += (NextUnit(random) < 0.5 ? -1.0 : 1.0) * (3.0 + 5.0 * NextUnit(random));
    double pull = 2.0 * kTrendPull * (price - trend) / (price + trend);
    double ret = std::clamp(stock.drift + stock.volatility * shock - pull, -0.3, 0.3);
    if (price < kLowestPrice && ret < 0) ret = -ret;
    return ret;
}

int32_t NextVolume(const DemoStock& stock, double ret, DemoRandom* random)
{
    double volume = stock.baseVolume * (0.35 + 1.3 * NextUnit(random)) * (1.0 + 25.0 * std::fabs(ret));
    if (NextUnit(random) < 0.03) volume *= 2.0 + 4.0 * NextUnit(random);
    double unit = stock.info.tradingUnit > 0 ? stock.info.tradingUnit : 1;
    double units = std::max(1.0, std::floor(volume / unit + 0.5));
    return static_cast<int32_t>(std::min(units * unit, static_cast<double>(kVolumeCap)));
}

DailyBar NextBar(const DemoStock& stock, PackedDate date, double previousClose, double close, double ret,
                 DemoRandom* random)
{
    double spread = 0.5 * stock.volatility;
    DailyBar bar;
    bar.date = date;
    bar.open = std::max(1, RoundToInt(previousClose * (1.0 + 0.35 * stock.volatility * NextNormal(random))));
    bar.close = std::max(1, RoundToInt(close));
    int32_t top = std::max(bar.open, bar.close), bottom = std::min(bar.open, bar.close);
    bar.high = std::max(top, RoundToInt(top * (1.0 + spread * std::fabs(NextNormal(random)))));
    bar.low = std::clamp(RoundToInt(bottom * (1.0 - spread * std::fabs(NextNormal(random)))), 1, bottom);
    bar.volume = NextVolume(stock, ret, random);
    return bar;
}

// Bars before an ex-date are on the scale of the shares before the split,
// as the data service delivers them: the adjustment brings them back.
void ScaleBeforeSplit(const SplitPlan& split, PriceSeries* series)
{
    int64_t factor = split.ratio + 100;
    for (int i = 0; i < split.bar && i < series->count; ++i) {
        DailyBar& bar = series->bars[i];
        bar.open = static_cast<int32_t>(bar.open * factor / 100);
        bar.high = static_cast<int32_t>(bar.high * factor / 100);
        bar.low = static_cast<int32_t>(bar.low * factor / 100);
        bar.close = static_cast<int32_t>(bar.close * factor / 100);
        bar.volume = static_cast<int32_t>(std::max<int64_t>(1, bar.volume * int64_t{100} / factor));
    }
}

// The highest close of the recent bars since the last split: the price
// level that the stock's unit is set for.
int32_t HighestRecentClose(const DemoStock& stock, const PriceSeries& series)
{
    int first = std::max(0, series.count - kRecentBars);
    for (int s = 0; s < stock.splitCount; ++s) first = std::max(first, stock.splits[s].bar);
    int32_t highest = 0;
    for (int i = first; i < series.count; ++i) highest = std::max(highest, series.bars[i].close);
    return highest;
}

// A unit whose investment amount at the stock's price level is above the
// exchange's limit is cut by tens, as a listed company with a high price
// does; the volumes, made in units, follow. True when the unit changed.
bool FitUnitToPrices(DemoStock* stock, const PriceSeries& series)
{
    const int64_t highest = HighestRecentClose(*stock, series);
    const int32_t planned = stock->info.tradingUnit;
    int32_t unit = planned;
    while (unit > 1 && unit * highest > kLargestUnitAmount) unit /= 10;
    if (unit == planned) return false;
    stock->baseVolume = stock->baseVolume / planned * unit;
    stock->info.tradingUnit = unit;
    return true;
}

void GenerateSeries(const DemoStock& stock, uint32_t seed, const PackedDate* days, int dayCount, PriceSeries* series)
{
    DemoRandom random = RandomFor(seed, 0x100000000ull | stock.info.code);
    series->code = stock.info.code;
    series->count = 0;
    double price = stock.startPrice, trend = stock.startPrice;
    for (int day = stock.firstDay; day < dayCount; ++day) {
        trend *= 1.0 + stock.drift;
        double ret = NextReturn(stock, price, trend, &random);
        double close = price * (1.0 + ret);
        series->bars[series->count++] = NextBar(stock, days[day], price, close, ret, &random);
        price = close;
    }
    for (int s = 0; s < stock.splitCount; ++s) ScaleBeforeSplit(stock.splits[s], series);
}

// ---------------------------------------------------------------------------
// Writing.

struct DayFileJob {
    std::vector<DemoStock>* stocks;
    uint32_t seed;
    const PackedDate* days;
    int dayCount;
    std::atomic<int> next;
    std::atomic<int> failures;
};

void WriteDayFilesWorker(DayFileJob* job)
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) {
        job->failures.fetch_add(1);
        return;
    }
    int total = static_cast<int>(job->stocks->size());
    for (int i = job->next.fetch_add(1); i < total; i = job->next.fetch_add(1)) {
        DemoStock& stock = (*job->stocks)[i];
        GenerateSeries(stock, job->seed, job->days, job->dayCount, series);
        // The prices come from their own random numbers, whatever the unit:
        // the series made again differs only in its volumes.
        if (FitUnitToPrices(&stock, *series)) GenerateSeries(stock, job->seed, job->days, job->dayCount, series);
        if (WriteDailyFile(stock.info.code, series) != 0) job->failures.fetch_add(1);
        stock.barCount = series->count;
        if (series->count > 0) stock.lastBar = series->bars[series->count - 1];
    }
    free(series);
}

bool WriteDayFiles(std::vector<DemoStock>* stocks, uint32_t seed, const PackedDate* days, int dayCount)
{
    DayFileJob job{stocks, seed, days, dayCount, {0}, {0}};
    int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxWriterThreads);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(WriteDayFilesWorker, &job);
    WriteDayFilesWorker(&job);
    for (std::thread& worker : workers) worker.join();
    return job.failures.load() == 0;
}

bool WriteMasterFile(const std::vector<DemoStock>& stocks)
{
    StockInfoFile* master = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!master) return false;
    master->count = static_cast<int32_t>(stocks.size());
    for (size_t i = 0; i < stocks.size(); ++i) master->records[i] = stocks[i].info;
    bool written = WriteWholeFile(kStockInfoFile, master, sizeof(StockInfoFile)) == 0;
    free(master);
    return written;
}

bool WriteSplitFile(const std::vector<DemoStock>& stocks, const PackedDate* days, int* recordCount)
{
    g_splitTable = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
    if (!g_splitTable) return false;
    g_splitTable->magic = kSplitTableMagic;
    for (const DemoStock& stock : stocks)
        for (int s = 0; s < stock.splitCount; ++s)
            g_splitTable->records[g_splitTable->count++] = {days[stock.firstDay + stock.splits[s].bar], stock.info.code,
                                                           stock.splits[s].ratio};
    std::sort(g_splitTable->records, g_splitTable->records + g_splitTable->count,
              [](const SplitRecord& a, const SplitRecord& b) {
                  return a.exDate != b.exDate ? a.exDate < b.exDate : CompareStockCodes(a.code, b.code) < 0;
              });
    *recordCount = g_splitTable->count;
    bool written = SaveKenDat() == 0;
    free(g_splitTable);
    g_splitTable = nullptr;
    return written;
}

// The table as the program builds it from the master, with each record's
// summary of its series: the last bar lies in the past, so it is finished.
bool WriteStockTableFile(const std::vector<DemoStock>& stocks)
{
    if (!InitStockTable()) return false;
    bool written = false;
    if (ReloadStockInfo()) {
        for (const DemoStock& stock : stocks) {
            int index = FindStockIndex(stock.info.code);
            if (index < 0) continue;
            StockRecord& record = g_stockTable->records[index];
            record.dailyBarCount = stock.barCount;
            record.lastBarDate = stock.barCount ? stock.lastBar.date : 0;
            record.lastBar = stock.lastBar;
            record.staleMark = kLastBarFinished;
        }
        written = g_stockTable->count == static_cast<int32_t>(stocks.size()) && SaveStockTable(true) == 0;
    }
    FreeStockTable();
    return written;
}

// Fresh settings, as a first start makes them, holding the date of the last
// bar: the file marks the folder as a data folder, and the program starts
// on it without running the first-start download.
bool WriteSettingsFile(PackedDate lastDate)
{
    LoadSettings();
    g_settings.lastPriceDate = lastDate;
    return SaveSettings() == 0;
}

// The caller's tables and folders, set aside while the demo folder is built.
struct SavedProgramState {
    StockTable* stockTable;
    uint32_t* stockSortWork;
    PriceCache* priceCache;
    SplitTable* splitTable;
    SettingsImage settings;
    char dataRoot[kMaxPathBytes * 4];
    char currentFolder[kMaxPathBytes * 4];
};

void SetProgramStateAside(SavedProgramState* saved)
{
    saved->stockTable = g_stockTable;
    saved->stockSortWork = g_stockSortWork;
    saved->priceCache = g_priceCache;
    saved->splitTable = g_splitTable;
    saved->settings = g_settings;
    snprintf(saved->dataRoot, sizeof saved->dataRoot, "%s", GetDataRoot());
    if (!PlatformGetCurrentFolder(saved->currentFolder, sizeof saved->currentFolder)) saved->currentFolder[0] = 0;
    // Without a price cache the master merge has nothing to write back.
    g_stockTable = nullptr;
    g_stockSortWork = nullptr;
    g_priceCache = nullptr;
    g_splitTable = nullptr;
}

void RestoreProgramState(const SavedProgramState& saved)
{
    g_stockTable = saved.stockTable;
    g_stockSortWork = saved.stockSortWork;
    g_priceCache = saved.priceCache;
    g_splitTable = saved.splitTable;
    g_settings = saved.settings;
    ResetStockLookupCache();
    SetDataRoot(saved.dataRoot);
    if (saved.currentFolder[0]) PlatformSetCurrentFolder(saved.currentFolder);
}

int32_t CreateFolderIfMissing(const char* path)
{
    int32_t error = PlatformCreateFolder(path);
    return error == kErrorAlreadyExists || error == kErrorFileExists ? 0 : error;
}

// Creates the folders and makes the folder's full path the data root: every
// save makes the data root current again, so it must not be relative.
bool EnterDemoFolder(const char* folder)
{
    if (CreateFolderIfMissing(folder) != 0 || !PlatformSetCurrentFolder(folder)) return false;
    char fullPath[kMaxPathBytes * 4];
    if (!PlatformGetCurrentFolder(fullPath, sizeof fullPath)) return false;
    SetDataRoot(fullPath);
    return MakeDataRootCurrent() && CreateFolderIfMissing("DAY") == 0 && CreateFolderIfMissing("BASEDATA") == 0;
}

bool AreOptionsValid(const DemoMarketOptions& options)
{
    return options.stocks >= kDemoMinimumStocks && options.stocks <= kDemoFullStocks && options.years >= 1 &&
           options.years <= 100 && (options.lastDate == 0 || IsPlausibleDate(options.lastDate));
}

void Summarise(const std::vector<DemoStock>& stocks, const PackedDate* days, int dayCount, int splits,
               DemoMarketSummary* summary)
{
    *summary = DemoMarketSummary{};
    summary->stocks = static_cast<int>(stocks.size());
    summary->splits = splits;
    for (const DemoStock& stock : stocks) {
        summary->bars += stock.barCount;
        summary->dayFileBytes += SeriesFileBytes(stock.barCount);
    }
    summary->firstDate = dayCount ? days[0] : 0;
    summary->lastDate = dayCount ? days[dayCount - 1] : 0;
}

// A plug-in signal file, so that charts of the demo market show the signal
// strip: crossings of the close and the first average (short term) and of
// the two averages (mid and long term), each way.
constexpr char kDemoSignalFile[] = "PLUGIN\\demo.dat";

void SetDemoSignalEntry(SignalSettings* file, int e, const char* name, uint32_t kind, int16_t fast, int16_t slow,
                        bool rising)
{
    constexpr int16_t kPreviousBar = kOperandItems;   // category 1: the bar before
    SignalEntry& entry = file->entries[e];
    snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.marketMask = 0xFFFF;
    entry.conditionCount = 2;
    const int16_t now = rising ? kCompareGreater : kCompareLess, before = rising ? kCompareLess : kCompareGreater;
    entry.conditions[0] = ExtractCondition{fast, now, slow, 0, 0.0};
    entry.conditions[1] = ExtractCondition{static_cast<int16_t>(kPreviousBar + fast), before,
                                           static_cast<int16_t>(kPreviousBar + slow), 0, 0.0};
    entry.signalKind = kind;
    for (const ExtractCondition& condition : {entry.conditions[0], entry.conditions[1]}) {
        MarkSignalIndicatorNeeded(&file->needMask, condition.left);
        MarkSignalIndicatorNeeded(&file->needMask, condition.right);
    }
}

bool WriteDemoSignalFile()
{
    if (CreateFolderIfMissing("PLUGIN") != 0) return false;
    SignalSettings* file = static_cast<SignalSettings*>(calloc(1, sizeof(SignalSettings)));
    if (!file) return false;
    file->magic = kSignalSettingsMagic;
    snprintf(file->description, sizeof file->description, "%s", kTextDemoSignalDescription);
    ResetIndicatorParamRecords(file->params);
    file->entryCount = 4;
    SetDemoSignalEntry(file, 0, kTextDemoSignalCloseOverAverage, 1, kItemClose, kItemPriceAverage, true);
    SetDemoSignalEntry(file, 1, kTextDemoSignalAverageOverAverage, 2, kItemPriceAverage, kItemPriceAverage + 1, true);
    SetDemoSignalEntry(file, 2, kTextDemoSignalCloseUnderAverage, 3, kItemClose, kItemPriceAverage, false);
    SetDemoSignalEntry(file, 3, kTextDemoSignalAverageUnderAverage, 4, kItemPriceAverage, kItemPriceAverage + 1,
                       false);
    file->version = g_programVersion;
    file->operandStride = kGroupOperandStride;
    file->scenarioTable.header = kScenarioTableHeader;
    const bool written = WriteWholeFile(kDemoSignalFile, file, sizeof(SignalSettings)) == 0;
    free(file);
    return written;
}

bool WriteDemoFiles(const DemoMarketOptions& options, DemoMarketSummary* summary)
{
    PackedDate lastDate = options.lastDate ? options.lastDate : kDemoDefaultLastDate;
    std::vector<PackedDate> days(kMaxDailyBars);
    int dayCount = BuildTradingDays(lastDate, options.years, days.data());
    std::vector<DemoStock> stocks;
    if (dayCount == 0 || !PlanMarket(options, dayCount, &stocks)) return false;
    int splits = 0;
    // The day files first: their prices set the units that the master keeps.
    bool written = WriteDayFiles(&stocks, options.seed, days.data(), dayCount) && WriteMasterFile(stocks) &&
                   WriteSplitFile(stocks, days.data(), &splits) && WriteStockTableFile(stocks) &&
                   WriteSettingsFile(lastDate) && WriteDemoSignalFile();
    if (written && summary) Summarise(stocks, days.data(), dayCount, splits, summary);
    return written;
}

}  // namespace

bool IsDemoTradingDay(PackedDate date) { return !IsMarketHoliday(date); }

bool WriteDemoMarket(const char* folder, const DemoMarketOptions& options, DemoMarketSummary* summary)
{
    if (!folder || !folder[0] || !AreOptionsValid(options)) return false;
    // The folder is written by the program's own code, with the calls it
    // makes upward (the fresh settings' palette and periods among them).
    InstallLayerHooks();
    SavedProgramState* saved = static_cast<SavedProgramState*>(calloc(1, sizeof(SavedProgramState)));
    if (!saved) return false;
    SetProgramStateAside(saved);
    bool written = EnterDemoFolder(folder) && WriteDemoFiles(options, summary);
    RestoreProgramState(*saved);
    free(saved);
    return written;
}
