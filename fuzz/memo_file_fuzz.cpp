// Fuzz target: memo.dat in both forms, through UpgradeMemoTable or the
// start-up load, and what the program then does with the memos. The first
// input byte chooses:
//   bits 0-1: the image: 0 the input as it is (mostly no memo file), 1 the
//             current form, 2 the old form, each with a header that fits
//             the records the rest of the input fills (1 to 4);
//   bit 2:    the image goes through memo.dat and the start-up load (else
//             it is handed to UpgradeMemoTable directly);
//   bit 3:    the records count as shipped defaults.
// A loaded table must be in the current form with every record passing the
// loader's checks and no text ending in half a character; colours, presets,
// sizes and spacings must come out of their checks within range; deleting,
// undoing and saving must keep the table whole, and a saved file must load
// back byte for byte.
#include "FuzzSupport.h"

#include "chart/Memos.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMaxFuzzRecords = 4;

std::vector<uint8_t> FormImage(int form, const uint8_t* body, size_t size)
{
    if (form == 0) return std::vector<uint8_t>(body, body + size);
    const bool current = form == 1;
    const int64_t record = current ? kMemoRecordBytes : kOldMemoRecordBytes;
    const int64_t header = current ? kMemoHeaderBytes : kOldMemoHeaderBytes;
    const int32_t count = static_cast<int32_t>(std::min<size_t>(size / static_cast<size_t>(record) + 1, kMaxFuzzRecords));
    std::vector<uint8_t> image(static_cast<size_t>(header + record * count));
    // The header's presets (current form) come from the input as well.
    memcpy(image.data(), body, std::min(size, image.size()));
    const int32_t recordSize = static_cast<int32_t>(record);
    memcpy(image.data(), &count, sizeof count);
    memcpy(image.data() + 4, &recordSize, sizeof recordSize);
    return image;
}

bool EndsInHalfACharacter(const char* text)
{
    const size_t length = strlen(text);
    size_t at = 0;
    while (at < length) {
        const uint8_t c = static_cast<uint8_t>(text[at]);
        at += (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
    }
    return at != length;
}

void CheckTable(const MemoTable* table)
{
    FUZZ_CHECK(table->count >= 0 && table->count <= kMaxFuzzRecords + 1);
    FUZZ_CHECK(table->recordSize == kMemoRecordBytes);
    const MemoSizeDefaults defaults = MemoSettingsSizes();
    for (int32_t i = 0; i < table->count; ++i) {
        const MemoRecord& memo = MemoRecords(table)[i];
        FUZZ_CHECK(IsValidMemoRecord(memo));
        FUZZ_CHECK(strnlen(memo.text, sizeof memo.text) < sizeof memo.text);
        FUZZ_CHECK(!EndsInHalfACharacter(memo.text));
        const int32_t colour = MemoColourIndex(memo);
        FUZZ_CHECK(colour >= 0 && colour < 16);
        int32_t size = 0, spacing = 0;
        CustomMemoSize(memo, *table, defaults, &size, &spacing);
        FUZZ_CHECK(size >= kMemoMinSize && size <= kMemoMaxSize);
        FUZZ_CHECK(spacing >= kMemoMinSpacing && spacing <= kMemoMaxSpacing);
    }
}

std::vector<uint8_t> TableBytes(const MemoTable* table)
{
    const uint8_t* start = reinterpret_cast<const uint8_t*>(table);
    return std::vector<uint8_t>(start, start + MemoFileBytes(table->count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string& folder = EnsureFuzzDataFolder();
    std::filesystem::create_directories(folder + "/DEFAULTDATA");
    const uint8_t selector = data[0];
    // Settings sizes of any value: a repair must still end within range
    // when they are not (the table's presets stand in for pairs 1 and 2).
    g_settings.memoTextSize = static_cast<uint16_t>(size % 40);
    g_settings.memoLineSpacing = static_cast<uint16_t>(size % 35);
    const std::vector<uint8_t> image = FormImage(std::min(selector & 3, 2), data + 1, size - 1);
    const bool fromDefault = (selector & 8) != 0;

    FreeMemoTable(g_memoTable);
    g_memoTable = nullptr;
    for (const char* stale : {"memo.dat", "BACKUP\\memo01.dat", "BACKUP\\memo02.dat", "BACKUP\\memo03.dat",
                              "DEFAULTDATA\\memo.dat"})
        PlatformDeleteFile(stale);
    if (selector & 4) {
        WriteFuzzFile(fromDefault ? "DEFAULTDATA/memo.dat" : "memo.dat", image.data(), image.size());
        const MemoLoadReport report = LoadMemoFileReporting();
        FUZZ_CHECK(report.source != MemoLoadSource::OutOfMemory);
        // A file that failed the checks is kept aside; the runs must not pile them up.
        if (report.damagedSetAside) PlatformDeleteFile(report.keptName);
    } else {
        g_memoTable = UpgradeMemoTable(image.data(), static_cast<int64_t>(image.size()), MemoSettingsSizes(),
                                       fromDefault);
        if (!g_memoTable) {
            ReturnToFuzzStartFolder();
            return 0;
        }
    }
    FUZZ_CHECK(g_memoTable != nullptr);
    CheckTable(g_memoTable);

    // What the commands do with a table.
    if (g_memoTable->count > 0) {
        SelectMemo(static_cast<int32_t>(size % g_memoTable->count));
        ApplyMemoFontPreset(selector >> 4, MemoSettingsSizes());
        CheckTable(g_memoTable);
        FUZZ_CHECK(AppendMemo(nullptr, 0) == g_memoTable->count - 1);
        CheckTable(g_memoTable);
        const int32_t before = g_memoTable->count;
        const int32_t removed = DeleteSelectedMemos();
        FUZZ_CHECK(removed == 1 && g_memoTable->count == before - 1);
        FUZZ_CHECK(UndoMemoDeletion() && g_memoTable->count == before);
        CheckTable(g_memoTable);
    }
    ClearMemoUndo();

    // A saved table loads back as it was.
    if (SaveMemoFile() == 0) {
        const std::vector<uint8_t> saved = TableBytes(g_memoTable);
        FUZZ_CHECK(LoadMemoFileReporting().source == MemoLoadSource::MainFile);
        FUZZ_CHECK(TableBytes(g_memoTable) == saved);
    }
    ReturnToFuzzStartFolder();
    return 0;
}
