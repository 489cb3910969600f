// velmora_demodata <folder> [--stocks N] [--full] [--seed S] [--years Y]
// Writes the demo market into a data folder (created when missing) and makes
// it ready for a first look: signal groups, a scenario, every stock's values
// recalculated.
#include "demodata/DemoMarket.h"
#include "demodata/DemoReady.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Goes to stderr, so stdout carries only the report of a successful run.
void PrintUsage()
{
    fprintf(stderr,
            "usage: velmora_demodata <folder> [--stocks N] [--full] [--seed S] [--years Y]\n"
            "  --stocks N  records in all, the four indices included (%d..%d, default %d)\n"
            "  --full      %d stocks\n"
            "  --seed S    seed of the market (default 1)\n"
            "  --years Y   years of history (default 20; at most 5120 bars are kept)\n",
            kDemoMinimumStocks, kDemoFullStocks, kDemoDefaultStocks, kDemoFullStocks);
}

// The whole text must be a number in range.
bool ParseNumber(const char* text, long minimum, long maximum, long* out)
{
    // strtol stops at the first character that is not part of the number, so "12x" leaves end at
    // the x and is refused. Empty text leaves end at the terminator, which would pass for 0
    // without the test of the first character. On failure the output is left untouched.
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (!text[0] || *end || value < minimum || value > maximum) return false;
    *out = value;
    return true;
}

// An option whose value is absent or out of range matches no branch of its own and falls through
// to the error: "--stocks 3" is below the minimum of 5 and ends there, as does a second folder.
// Options are applied in order, so "--full --stocks 10" gives 10 stocks.
bool ParseArguments(int argc, char** argv, const char** folder, DemoMarketOptions* options)
{
    *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Null for the last argument, so the branches test it before parsing.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (!strcmp(argument, "--full")) {
            options->stocks = kDemoFullStocks;
        } else if (!strcmp(argument, "--stocks") && value && ParseNumber(value, kDemoMinimumStocks, kDemoFullStocks, &number)) {
            options->stocks = static_cast<int>(number);
            // Steps over the value, which would otherwise be taken for the folder on the next
            // round.
            ++i;
        } else if (!strcmp(argument, "--seed") && value && ParseNumber(value, 0, 0x7fffffffL, &number)) {
            options->seed = static_cast<uint32_t>(number);
            ++i;
        } else if (!strcmp(argument, "--years") && value && ParseNumber(value, 1, 100, &number)) {
            options->years = static_cast<int>(number);
            ++i;
        } else if (argument[0] != '-' && !*folder) {
            *folder = argument;
        } else {
            // The value is mentioned only when the argument is an option and something follows it.
            fprintf(stderr, "velmora_demodata: bad argument \"%s\"%s\n", argument,
                    value && argument[0] == '-' ? " or its value" : "");
            return false;
        }
    }
    if (!*folder) fprintf(stderr, "velmora_demodata: no folder given\n");
    return *folder != nullptr;
}

void PrintDate(const char* label, PackedDate date)
{
    printf("%s%04d-%02d-%02d", label, DateYear(date), DateMonth(date), DateDay(date));
}

}  // namespace

int main(int argc, char** argv)
{
    const char* folder = nullptr;
    DemoMarketOptions options;
    // Exit code 2 means a bad command line, 1 a failure while writing or preparing the folder.
    if (!ParseArguments(argc, argv, &folder, &options)) {
        PrintUsage();
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    DemoMarketSummary summary = {};
    if (!WriteDemoMarket(folder, options, &summary)) {
        fprintf(stderr, "velmora_demodata: could not write the demo market into \"%s\" (does its parent folder exist?)\n",
                folder);
        return 1;
    }
    // Taken between the two stages. The later reading counts from the same start, so the report
    // subtracts this one: 1.2 s here and 3.0 s in all print as 1.20 and 1.80.
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!MakeDemoFolderReady(folder)) {
        fprintf(stderr, "velmora_demodata: the demo market in \"%s\" could not be recalculated and saved\n", folder);
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%s: %d stocks (4 indices), %lld daily bars", folder, summary.stocks, static_cast<long long>(summary.bars));
    PrintDate(" from ", summary.firstDate);
    PrintDate(" to ", summary.lastDate);
    printf(", %d splits\n", summary.splits);
    // Megabytes are decimal: 12,340,000 bytes print as 12.3 MB.
    printf("  stock.dat, BASEDATA\\stockinf.dat, BASEDATA\\ken.dat, DAY\\<code> x %d (%.1f MB) in %.2f s (seed %u)\n",
           summary.stocks, static_cast<double>(summary.dayFileBytes) / 1e6, writeSeconds, options.seed);
    printf("  every stock recalculated, signal groups and a scenario set, in %.2f s\n", seconds - writeSeconds);
    return 0;
}
