// Fuzz target: the code list a user imports into a manual group (any text,
// one code at the start of each line, ASCII or full-width). Every code
// kept is a valid code, each appears once, at most 5000 are kept and the
// limit flag is set only then; a list without codes leaves the group as it
// was, and after an import the membership bits say what the member list
// says. The clipboard text of the group then stays below 64 KB and ends
// each line in one line feed.
#include "FuzzSupport.h"

#include "analysis/GroupCodeList.h"
#include "analysis/GroupExtraction.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const kStocks[] = {"1001", "1301", "2001", "7203", "9984"};
constexpr int kManual = 30;

void PrepareTables()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    FillFuzzStockTable(kStocks, 5);
    if (!AllocateGroupTables()) abort();
}

bool IsValidCodeText(const char* text)
{
    return strlen(text) == 4 && IsDigitChar(text[0]) && IsCodeChar(text[1]) && IsDigitChar(text[2]) &&
           IsCodeChar(text[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzDataFolder();
    PrepareTables();
    static auto parse = std::make_unique<CodeListParse>();
    ParseCodeList(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), parse.get());
    FUZZ_CHECK(parse->count >= 0 && parse->count <= kMaxGroupMembers);
    FUZZ_CHECK(!parse->hitLimit || parse->count == kMaxGroupMembers);
    std::vector<PackedStockCode> codes(parse->codes, parse->codes + parse->count);
    for (PackedStockCode code : codes) FUZZ_CHECK(IsValidCodeText(StockCodeToText(code)));
    std::sort(codes.begin(), codes.end());
    FUZZ_CHECK(std::adjacent_find(codes.begin(), codes.end()) == codes.end());

    StockGroup& group = g_groupTable->groups[kManual];
    group.automatic = 0;
    group.memberCount = 1;
    group.members[0] = TextToStockCode("2001");
    SyncMembershipBits(kManual);
    const CodeListImport result = ImportCodeListIntoGroup(kManual, *parse);
    FUZZ_CHECK((result == CodeListImport::NoCode) == (parse->count == 0));
    FUZZ_CHECK(result != CodeListImport::NotManual);
    FUZZ_CHECK(group.memberCount == (parse->count == 0 ? 1 : parse->count));
    for (int i = 0; i < g_stockTable->count; ++i) {
        const bool listed = IndexOfStockInGroup(g_groupTable, kManual, g_stockTable->records[i].info.code) >= 0;
        FUZZ_CHECK(listed == HasMembershipBit(i, kManual));
    }

    static auto text = std::make_unique<char[]>(kGroupClipboardBytes);
    const size_t length = FormatGroupClipboardText(group, (size & 1) != 0, (size & 2) != 0, text.get(), kGroupClipboardBytes);
    FUZZ_CHECK(length < kGroupClipboardBytes && text[length] == 0);
    FUZZ_CHECK(length == 0 || text[length - 1] == '\n');
    ReturnToFuzzStartFolder();
    return 0;
}
