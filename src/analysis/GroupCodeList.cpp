/*
 * Turns a plain text of stock codes into a group's members, and a group back into text.
 * ParseCodeList cuts the text into lines, has ParseLeadingStockCode test the start of each and
 * fills a CodeListParse, which ImportCodeListIntoGroup then hands to a live manual group.
 * FormatGroupClipboardText goes the other way, looking up names in the stock table. Parsing
 * changes nothing but the caller's result, so its counts can be examined before the import.
 */
#include "analysis/GroupCodeList.h"

#include "analysis/GroupCodeListTexts.h"
#include "analysis/GroupExtraction.h"
#include "stockdb/CsvText.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kCodeCharacters = 4;

// Bytes of the first four characters of the line (a double-byte character
// counts once), or -1 when the line ends before four characters.
int64_t LeadingFourCharacterBytes(const char* line, int64_t length)
{
    int64_t bytes = 0;
    for (int characters = 0; characters < kCodeCharacters; ++characters) {
        if (bytes >= length) return -1;
        // A lead byte that is the line's last byte counts as one byte, so the result never passes
        // length.
        const bool wide = IsLeadByte932(static_cast<unsigned char>(line[bytes])) && bytes + 1 < length;
        bytes += wide ? 2 : 1;
    }
    return bytes;
}

// True when the code was new (and is now remembered).
bool RememberCode(CodeListParse* parse, PackedStockCode code)
{
    uint32_t slot = (code * 2654435761u) >> 18;   // top 14 bits: kCodeListHashSlots
    // Linear probing ends because a free slot always remains: ParseCodeList stops at
    // kMaxGroupMembers codes, under half the slots. Code 0 must not come here, as 0 marks an empty
    // slot.
    for (;; slot = (slot + 1) & (kCodeListHashSlots - 1)) {
        if (parse->seen[slot] == code) return false;
        if (parse->seen[slot] == 0) {
            parse->seen[slot] = code;
            return true;
        }
    }
}

}  // namespace

static_assert((kCodeListHashSlots & (kCodeListHashSlots - 1)) == 0 && kCodeListHashSlots == 1 << 14);
static_assert(kCodeListHashSlots > 2 * kMaxGroupMembers);

bool ParseLeadingStockCode(const char* line, int64_t length, PackedStockCode* code, int64_t* usedBytes)
{
    const int64_t bytes = LeadingFourCharacterBytes(line, length);
    if (bytes < 0) return false;
    char folded[2 * kCodeCharacters + 1] = {};
    if (!NormalizeToAscii(line, bytes, folded) || strlen(folded) != kCodeCharacters) return false;
    // The position decides: 130A passes with digits in first and third place, while A301 fails at
    // its first character.
    if (!IsDigitChar(folded[0]) || !IsCodeChar(folded[1]) || !IsDigitChar(folded[2]) || !IsCodeChar(folded[3]))
        return false;
    *code = TextToStockCode(folded);
    if (usedBytes) *usedBytes = bytes;
    return *code != 0;
}

void ParseCodeList(const char* text, int64_t length, CodeListParse* out)
{
    out->count = 0;
    out->hitLimit = false;
    out->skippedLines = 0;
    out->duplicates = 0;
    memset(out->seen, 0, sizeof out->seen);
    int64_t start = 0;
    while (text && start < length) {
        const void* feed = memchr(text + start, '\n', static_cast<size_t>(length - start));
        const int64_t end = feed ? static_cast<const char*>(feed) - text : length;
        PackedStockCode code = 0;
        if (!ParseLeadingStockCode(text + start, end - start, &code)) {
            ++out->skippedLines;
        } else if (out->count >= kMaxGroupMembers) {
            // Tested before the duplicate check, so once the list is full even a repeated code
            // sets hitLimit, and the lines after it enter no count.
            out->hitLimit = true;
            return;
        } else if (!RememberCode(out, code)) {
            ++out->duplicates;
        } else {
            out->codes[out->count++] = code;
        }
        start = end + 1;
    }
}

CodeListImport ImportCodeListIntoGroup(int g, const CodeListParse& parse)
{
    if (!g_groupTable || !IsGroupIndex(g) || g_groupTable->groups[g].automatic) return CodeListImport::NotManual;
    // An empty list must end here, since SetGroupMembersInOrder with count 0 would empty the
    // group.
    if (parse.count <= 0) return CodeListImport::NoCode;
    SetGroupMembersInOrder(g, parse.codes, parse.count);
    return CodeListImport::Imported;
}

size_t FormatGroupClipboardText(const StockGroup& group, bool withNames, bool withBullet, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    out[0] = 0;
    const size_t room = size < kGroupClipboardBytes ? size : kGroupClipboardBytes;
    size_t length = 0;
    for (int m = 0; m < GroupMemberCount(group); ++m) {
        const PackedStockCode code = group.members[m];
        const int index = FindStockIndex(code);
        const char* name = index >= 0 ? g_stockTable->records[index].info.name : kTextUnknownMemberName;
        // One byte longer than the name field, and the precision below stops at the field's size,
        // so a name that fills its field without a zero is not read beyond it.
        char stockName[sizeof g_stockTable->records[0].info.name + 1] = {};
        snprintf(stockName, sizeof stockName, "%.*s", static_cast<int>(sizeof stockName - 1), name);
        char line[256];
        const int written = snprintf(line, sizeof line, "%s%s%s%s\n", withBullet ? kTextCopyBullet : "",
                                     StockCodeToText(code), withNames ? " " : "", withNames ? stockName : "");
        if (written <= 0 || static_cast<size_t>(written) >= sizeof line) continue;
        // The text and its terminating zero stay within the room.
        if (length + static_cast<size_t>(written) >= room) continue;
        memcpy(out + length, line, static_cast<size_t>(written) + 1);
        length += static_cast<size_t>(written);
    }
    return length;
}
