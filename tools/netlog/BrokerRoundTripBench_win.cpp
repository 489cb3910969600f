// velmora_broker_bench [requests]: the milliseconds of one broker request
// round trip (a market-price request of 120 codes and its reply read) under
// Windows (Wine), against the broker's local stand-in. Run it through
//   tests/online/run_with_standins.sh --wine build/windows/tools/velmora_broker_bench.exe
// which starts the stand-in and exports its address and folder. Not part of
// the test run.
#include "observers/PlatformTestHooks.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerPrices.h"
#include "platform/Platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kCodes = 120;

std::string MarketReply()
{
    std::string text = "{\"p_no\":\"3\",\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    for (int i = 0; i < kCodes; ++i) {
        if (i) text += ",";
        text += "{\"sIssueCode\":\"";
        text += std::to_string(1301 + i);
        text += "\",\"pDPP\":\"1234.5\",\"pDOP\":\"1200\",\"pDHP\":\"1250\",\"pDLP\":\"1190\",\"pDV\":\"100\","
                "\"tDPP:T\":\"14:59\"}";
    }
    return text + "]}";
}

bool WriteStandInReply(const char* folder)
{
    namespace fs = std::filesystem;
    std::ofstream body(fs::path(folder) / "bench_reply.json", std::ios::binary);
    body << MarketReply();
    std::ofstream table(fs::path(folder) / "replies.txt", std::ios::binary);
    table << "broker\tGET\t/e_api_v4r10/price/*\t200\t-\t0\treply\tbench_reply.json\t-\n";
    return body.good() && table.good();
}

}  // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? atoi(argv[1]) : 200;
    const char* base = getenv("VELMORA_BROKER_URL");
    const char* folder = getenv("VELMORA_STANDIN_FOLDER");
    if (requests <= 0 || !base || !folder || !WriteStandInReply(folder)) {
        fprintf(stderr, "run through tests/online/run_with_standins.sh --wine\n");
        return 2;
    }
    // Noon on a weekday, so that neither the night stop nor a holiday refuses.
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{2026, 12, 1, 12, 0, 0, 2};
    snprintf(g_brokerSession.priceUrl, sizeof g_brokerSession.priceUrl, "%s/e_api_v4r10/price/", base);
    std::vector<PackedStockCode> codes(kCodes);
    for (int i = 0; i < kCodes; ++i) codes[i] = TextToStockCode(std::to_string(1301 + i).c_str());
    std::vector<BrokerQuoteEntry> entries(kCodes);
    if (FetchMarketPrices(codes.data(), kCodes, entries.data(), kCodes) != 0) {   // warms the shared handle
        fprintf(stderr, "the stand-in did not answer (error %u)\n", GetLastInternetError());
        return 1;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < requests; ++i) FetchMarketPrices(codes.data(), kCodes, entries.data(), kCodes);
    QueryPerformanceCounter(&end);
    const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    printf("%d requests of %d codes: %.3f ms per round trip\n", requests, kCodes, ms / requests);
    return 0;
}
