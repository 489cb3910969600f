// Fuzz target: the group file grp.dat in each of its six sizes, and what
// the program then does with the groups. The first input byte chooses:
//   bits 0-2: the size: 0 the input as it is (mostly a size of no known
//             form), 1 the current form, 2..6 the older forms by size;
//   bit 3:    the rest of the input is repeated over the whole image, so
//             that every record sees it (else it is the image's start and
//             the remainder is zero);
//   bit 4:    the image goes through a file and LoadGroupFile (else it is
//             handed to LoadGroupImage directly).
// A file of a known size loads or is refused; a refused one leaves the
// table as it was. A loaded table must have every count within its room, no
// code twice in a group, known sort keys and signal kinds, names ended in
// their fields and flags of 0 or 1; extracting, sorting, updating
// and purging must keep the membership bits and the member lists in step;
// every condition must have a text and every member a list line.
#include "FuzzSupport.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupFile.h"
#include "analysis/GroupStockUpdates.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kFormSizes[] = {0, 2534568, 472640, 472648, 742728, 918728, 1798728};
const char* const kStocks[] = {"1001", "1301", "2001", "3001", "5001", "7203"};
constexpr int kStockCount = 6;

void PrepareTables()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    FillFuzzStockTable(kStocks, kStockCount);
    // Latest values of every kind of sign and size, some of them ties.
    for (int i = 0; i < g_stockTable->count; ++i) {
        StockRecord& record = g_stockTable->records[i];
        record.dailyBarCount = 30 * i;
        record.weeklyBarCount = 6 * i;
        record.monthlyBarCount = i;
        for (auto& category : record.operandValues)
            for (int item = 0; item < kOperandItems; ++item) category[item] = (i * 37 + item) % 100 - 50;
    }
    if (!AllocateGroupTables()) abort();
}

std::vector<uint8_t> MakeImage(uint8_t selector, const uint8_t* body, size_t size)
{
    return FuzzImageOfForm(kFormSizes[std::min<int>(selector & 7, 6)], (selector & 8) != 0, body, size);
}

void CheckTableShape()
{
    for (const StockGroup& group : g_groupTable->groups) {
        FUZZ_CHECK(strnlen(group.name, sizeof group.name) < sizeof group.name);
        FUZZ_CHECK(group.memberCount >= 0 && group.memberCount <= kMaxGroupMembers);
        FUZZ_CHECK(group.conditionCount >= 0 && group.conditionCount <= kMaxConditions);
        FUZZ_CHECK(IsKnownSortKey(group.sortKey));
        FUZZ_CHECK(group.signalKind <= kLastGroupSignalKind);
        FUZZ_CHECK(group.automatic <= 1 && group.sortOrder <= 1);
        for (uint32_t flag : group.markOperandFlags) FUZZ_CHECK(flag <= 1);
        std::vector<PackedStockCode> members(group.members, group.members + group.memberCount);
        std::sort(members.begin(), members.end());
        FUZZ_CHECK(std::adjacent_find(members.begin(), members.end()) == members.end());
    }
}

void CheckMembership()
{
    for (int i = 0; i < g_stockTable->count; ++i)
        for (int g = 0; g < kGroupCount; ++g) {
            const bool listed = IndexOfStockInGroup(g_groupTable, g, g_stockTable->records[i].info.code) >= 0;
            FUZZ_CHECK(listed == HasMembershipBit(i, g));
        }
}

void CheckTexts()
{
    char text[kConditionTextBytes];
    char line[kGroupListLineBytes];
    for (int g = 0; g < kGroupCount; ++g) {
        const StockGroup& group = g_groupTable->groups[g];
        for (const ExtractCondition& condition : group.conditions) {
            FormatConditionText(condition, text, sizeof text);
            FUZZ_CHECK(strlen(text) < sizeof text);
        }
        for (int m = 0; m < std::min(group.memberCount, 8); ++m)
            FUZZ_CHECK(FormatGroupListLine(g_groupTable, g, m, line, sizeof line));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    EnsureFuzzDataFolder();
    PrepareTables();
    memset(&g_settings, 0, sizeof g_settings);
    const uint8_t selector = data[0];
    const std::vector<uint8_t> image = MakeImage(selector, data + 1, size - 1);
    const bool knownSize = (selector & 7) != 0 || image.size() == sizeof(GroupTable);

    static std::vector<uint8_t> before(sizeof(GroupTable));
    memcpy(before.data(), g_groupTable, sizeof(GroupTable));
    int result;
    if (selector & 16) {
        WriteFuzzFile("grp.dat", image.data(), image.size());
        result = LoadGroupFile(kGroupFile);
        // A loaded file is in the current form afterwards.
        FUZZ_CHECK(result != 0 || GetFileSizeByName(kGroupFile) == static_cast<int64_t>(sizeof(GroupTable)));
    } else {
        bool converted = false;
        result = LoadGroupImage(image.data(), static_cast<int64_t>(image.size()), &converted);
    }
    FUZZ_CHECK(result == 0 || result == -1);
    FUZZ_CHECK(knownSize || result == -1);
    if (result != 0) FUZZ_CHECK(memcmp(before.data(), g_groupTable, sizeof(GroupTable)) == 0);
    CheckTableShape();

    // What start-up and the refresh do with a table.
    for (int g = 0; g < kGroupCount; ++g) SyncMembershipBits(g);
    CheckMembership();
    ReextractAllGroups();
    CheckMembership();
    UpdateStockInGroups(g_stockTable->records[size % kStockCount].info.code);
    CheckMembership();
    PurgeUnknownStocksAndReextract();
    CheckMembership();
    CheckTexts();
    ReturnToFuzzStartFolder();
    return 0;
}
