// Settings packages: merging a 10,000-line trend-line package into a table
// of 10,000 lines (every line a duplicate, each found through the merge's
// index) beside a plain copy of the table; and unpacking a 50 MB package
// to files beside reading its entries alone. Report the ratios
// (BM_MergeRatio gives the merge's in one run).
#include "online/SettingsApply.h"
#include "online/ZipExtract.h"
#include "platform/Platform.h"
#include "platform/ZipOpen.h"

#include "fixtures/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr unsigned kReadPieceBytes = 8192;   // the unpacking's piece

// The tables come from calloc and malloc, so the unique_ptr has to release them with free; its
// default delete would not match the allocation.
struct FreeBlock {
    void operator()(void* block) const { free(block); }
};
using TableBlock = std::unique_ptr<TrendLineTable, FreeBlock>;

TableBlock FullTable()
{
    // The zeroed block gives the fields not set below the same value in each table.
    TableBlock table(static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable))));
    table->count = kMaxTrendLines;
    for (int k = 0; k < kMaxTrendLines; ++k) {
        TrendLineRecord& line = table->records[k];
        line.code = PackCode('7', '2', '0', '3');
        line.date1 = PackDate(2024, 1, 4);
        line.value1 = k;
        line.date2 = PackDate(2024, 2, 1);
        line.value2 = k + 10;
        line.penWidth = 2;
    }
    return table;
}

// The live table is restored from the user table before each merge, so that each one starts from
// the same state. That copy lies inside the timed loop, which is why BM_CopyTable measures it
// separately.
void BM_MergeTenThousandDuplicates(benchmark::State& state)
{
    const TableBlock package = FullTable();
    const TableBlock user = FullTable();
    TableBlock live(static_cast<TrendLineTable*>(malloc(sizeof(TrendLineTable))));
    for (auto _ : state) {
        memcpy(live.get(), user.get(), sizeof(TrendLineTable));
        const PackageMergeCount count = MergeTrendLineTables(live.get(), *package);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_MergeTenThousandDuplicates)->Unit(benchmark::kMillisecond);

void BM_CopyTable(benchmark::State& state)
{
    const TableBlock user = FullTable();
    TableBlock live(static_cast<TrendLineTable*>(malloc(sizeof(TrendLineTable))));
    for (auto _ : state) {
        memcpy(live.get(), user.get(), sizeof(TrendLineTable));
        benchmark::DoNotOptimize(live->count);
    }
}
BENCHMARK(BM_CopyTable)->Unit(benchmark::kMillisecond);

// Both in one run: the merge of 10,000 duplicates (its copy included, as
// above) beside the copy alone ("ratio_to_copy").
void BM_MergeRatio(benchmark::State& state)
{
    const TableBlock package = FullTable();
    const TableBlock user = FullTable();
    TableBlock live(static_cast<TrendLineTable*>(malloc(sizeof(TrendLineTable))));
    // Each clock reading spans 20 rounds, so that the short copy is not lost in the clock's own
    // cost.
    constexpr int kRounds = 20;
    double merge = 0.0, copy = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kRounds; ++k) {
            memcpy(live.get(), user.get(), sizeof(TrendLineTable));
            // Without this the compiler could drop copies whose result is overwritten by the next
            // round.
            benchmark::DoNotOptimize(live->count);
        }
        copy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < kRounds; ++k) {
            memcpy(live.get(), user.get(), sizeof(TrendLineTable));
            benchmark::DoNotOptimize(MergeTrendLineTables(live.get(), *package));
        }
        const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        merge += once;
        // The reported time is that of one copy and merge, not of the whole batch.
        state.SetIterationTime(once / kRounds);
    }
    // Both sums cover the same number of rounds, so they divide directly: 40 ms of merging against
    // 4 ms of copying gives 10.
    state.counters["ratio_to_copy"] = merge / copy;
}
BENCHMARK(BM_MergeRatio)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 50 MB package: ten entries of 5 MB of text-like bytes, deflated.
class PackageFolder {
public:
    // The static builds the package on the first call; both unpacking benchmarks then share that
    // one archive, and the folder goes when the program exits.
    static PackageFolder& Get()
    {
        static PackageFolder folder;
        return folder;
    }
    std::string archive;
    std::string root;

private:
    PackageFolder()
    {
        root = (fs::temp_directory_path() / ("velmora-pkg-bench-" + std::to_string(getpid()))).string();
        fs::create_directories(root);
        std::vector<ZipWriterMember> members;
        // The fixed start gives the same package in every run; as the seed runs on from entry to
        // entry, the entries differ from one another.
        uint32_t seed = 7;
        for (int k = 0; k < 10; ++k) {
            std::string bytes(5 * 1024 * 1024, ' ');
            for (char& c : bytes) {
                seed = seed * 1103515245 + 12345;
                // The top four bits pick one of 16 characters from '0' to '?'. The first step
                // wraps in 32 bits to 3429651764, whose top bits are 12, giving '<'. With four
                // bits of content per byte the data deflates, but not to nearly nothing.
                c = static_cast<char>('0' + (seed >> 28));
            }
            members.push_back({"p/entry" + std::to_string(k) + ".dat", bytes});
        }
        archive = root + "/package.zip";
        WriteZipArchive(archive, members);
    }
    ~PackageFolder()
    {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void BM_UnpackFiftyMegabytes(benchmark::State& state)
{
    PackageFolder& folder = PackageFolder::Get();
    for (auto _ : state) {
        // Emptying the output folder is kept off the clock, and each round then writes into a
        // fresh folder. The archive lies beside "out", not in it, so it survives the clearing.
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(folder.root + "/out", ignored);
        fs::create_directories(folder.root + "/out");
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExtractZipToFolder(folder.archive.c_str(), (folder.root + "/out/").c_str(), false, kPackageUnpackLimits));
    }
}
BENCHMARK(BM_UnpackFiftyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Inflates the same entries in pieces of 8192 bytes and throws the bytes away, which leaves out
// the cost of creating and writing files.
void BM_ReadEntriesAlone(benchmark::State& state)
{
    PackageFolder& folder = PackageFolder::Get();
    std::vector<char> piece(kReadPieceBytes);
    for (auto _ : state) {
        unzFile zip = PlatformOpenZip(folder.archive.c_str());
        int64_t total = 0;
        // Stepping past the last entry returns a code other than UNZ_OK, which ends the loop.
        for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
            unzOpenCurrentFile(zip);
            // A read returns the bytes delivered, 0 at the entry's end and a negative number on an
            // error, so both of the latter stop it. An entry of 5 MB takes 640 full pieces.
            for (int read; (read = unzReadCurrentFile(zip, piece.data(), kReadPieceBytes)) > 0;) total += read;
            unzCloseCurrentFile(zip);
        }
        unzClose(zip);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadEntriesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
