// The search of the saved quote-information pages: 4,000 pages of 100 KB
// with five keywords, each found only at a page's end (every keyword
// scans the whole page), beside reading the same pages alone. Report the
// ratio of the search to the reading.
#include "online/OnlineLinks.h"
#include "online/QuoteInfoSearch.h"
#include "platform/Platform.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kPages = 4000;
constexpr size_t kPageBytes = 100 * 1024;
constexpr char kKeywords[] = "alpha bravo charlie delta echo";

int s_rows = 0;

// The data folder with its ZAZUVEZI pages, made once and removed at exit.
const std::string& PageFolder()
{
    static std::string root;
    if (!root.empty()) return root;
    const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    root = std::string(base) + "/velmora-quote-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/ZAZUVEZI");
    std::string page(kPageBytes, 'x');
    for (size_t i = 0; i < page.size(); i += 61) page[i] = '\n';
    const std::string tail = " alpha bravo charlie delta echo";
    page.replace(page.size() - tail.size(), tail.size(), tail);
    for (int i = 0; i < kPages; ++i) {
        std::ofstream out(root + "/ZAZUVEZI/" + std::to_string(1000 + i) + ".html", std::ios::binary);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
    }
    atexit([] { std::filesystem::remove_all(PageFolder()); });
    SetDataRoot(root.c_str());
    AllocateDownloadBuffers();
    return root;
}

bool ReadPage(const char* name, bool, void* context)
{
    char path[300];
    snprintf(path, sizeof path, "ZAZUVEZI/%s", name);
    int64_t read = 0;
    ReadFileInto(path, g_downloadBuffer.converted, static_cast<int64_t>(kDownloadBufferBytes), &read);
    *static_cast<int64_t*>(context) += read;
    return true;
}

void BM_ReadPages(benchmark::State& state)
{
    PageFolder();
    for (auto _ : state) {
        MakeDataRootCurrent();
        int64_t total = 0;
        PlatformListFolder("ZAZUVEZI", ReadPage, &total);
        benchmark::DoNotOptimize(total);
    }
}

void BM_SearchPages(benchmark::State& state)
{
    PageFolder();
    static int sheet = 0;
    g_quoteSearchCalls = {
        []() -> WindowRef { return &sheet; },
        [](WindowRef) { return s_rows; },
        [](WindowRef) {},
        [](WindowRef, PackedStockCode) { ++s_rows; },
        [](WindowRef, int, int) {},
        [](WindowRef) {},
        []() {
            snprintf(g_qinfoSearch.keywordText, sizeof g_qinfoSearch.keywordText, "%s", kKeywords);
            return 1;
        },
    };
    for (auto _ : state) {
        s_rows = 0;
        SearchStockInfoPages(nullptr);
        if (s_rows != kPages) state.SkipWithError("not every page matched");
    }
}

BENCHMARK(BM_ReadPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
