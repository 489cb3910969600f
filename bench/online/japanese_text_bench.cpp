// Converting 1.5 MB of downloaded EUC-JP and of ISO-2022-JP text (a stock
// list: codes, names in kanji and kana, numbers) to Shift-JIS, beside a
// plain copy of the same number of bytes. Report the ratios to the copy.
#include "online/JapaneseText.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextBytes = 1500000;

// One line of the list in EUC-JP: "1301,<name>,<reading>,1234\r\n".
std::string EucList()
{
    const char* const names[] = {"\xb4\xc1\xbb\xfa\xb3\xf4\xbc\xb0\xb2\xf1\xbc\xd2",   // 漢字株式会社
                                 "\xa5\xc8\xa5\xe8\xa5\xbf\xbc\xab\xc6\xb0\xbc\xd6",   // トヨタ自動車
                                 "\xc6\xfc\xcb\xdc\xc5\xc5\xb5\xa4"};                  // 日本電気
    std::string text;
    for (int line = 0; text.size() < kTextBytes; ++line) {
        text += std::to_string(1301 + line % 8000) + ",";
        text += names[line % 3];
        text += ",\x8e\xb6\x8e\xdd\x8e\xbc\x9e,";   // half-width kana reading
        text += std::to_string(100 + line % 9000) + "\r\n";
    }
    text.resize(kTextBytes);
    return text;
}

std::string JisList()
{
    const std::string euc = EucList();
    std::vector<uint8_t> jis(euc.size() * 3 + 8);
    size_t length = 0;
    ConvertEucToShiftJis(reinterpret_cast<const uint8_t*>(euc.data()), euc.size(), jis.data(), jis.size(), &length);
    // 1.5 MB of it, ending at a line's end (in ASCII mode).
    std::string text(reinterpret_cast<const char*>(jis.data()), length);
    text.resize(text.rfind("\r\n", kTextBytes - 2) + 2);
    return text;
}

void Copy(benchmark::State& state)
{
    const std::string text = EucList();
    std::vector<uint8_t> target(text.size() + 1);
    for (auto _ : state) {
        memcpy(target.data(), text.data(), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The whole way of an EUC-JP download: to ISO-2022-JP, then to Shift-JIS.
void EucToShiftJis(benchmark::State& state)
{
    const std::string text = EucList();
    // Room for the escapes around every run (the download buffer would
    // refuse a list this dense, which is what its size check is for).
    std::vector<uint8_t> middle(text.size() * 3 + 8), target(text.size() * 3 + 8);
    for (auto _ : state) {
        size_t jisLength = 0, length = 0;
        if (!ConvertEucToShiftJis(reinterpret_cast<const uint8_t*>(text.data()), text.size(), middle.data(),
                                  middle.size(), &jisLength) ||
            !ConvertJisToShiftJis(middle.data(), jisLength, target.data(), target.size(), &length)) {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void JisToShiftJis(benchmark::State& state)
{
    const std::string text = JisList();
    std::vector<uint8_t> target(text.size() + 1);
    for (auto _ : state) {
        size_t length = 0;
        if (!ConvertJisToShiftJis(reinterpret_cast<const uint8_t*>(text.data()), text.size(), target.data(),
                                  target.size(), &length)) {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(Copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(EucToShiftJis)->Unit(benchmark::kMicrosecond);
BENCHMARK(JisToShiftJis)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
