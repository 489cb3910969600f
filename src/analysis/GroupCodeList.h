// The plain-text forms of a group's members: the code list a user imports
// into a manual group (one code at the start of each line), and the text
// the group pop-up copies to the clipboard (codes, optionally names and a
// leading bullet, one member a line).
#pragma once

#include "analysis/Groups.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// The clipboard text stays below 64 KB; a line that would not fit is left out.
constexpr size_t kGroupClipboardBytes = 65536;
// Slots of the duplicate test: a power of two well above 5000 codes.
constexpr int kCodeListHashSlots = 16384;

// What a code list held: its codes in the file's order, each once.
struct CodeListParse {
    int count;                               // codes kept, 0..5000
    bool hitLimit;                           // a further code came once 5000 were kept
    int skippedLines;                        // lines without a valid code at their start
    int duplicates;                          // valid codes that were already kept
    PackedStockCode codes[kMaxGroupMembers];
    PackedStockCode seen[kCodeListHashSlots];   // open addressing, 0 = empty
};

// The stock code written with the line's leading four characters (ASCII or
// full-width digits and letters of code page 932); false when those four
// characters are not a code. usedBytes, when given, receives their bytes.
bool ParseLeadingStockCode(const char* line, int64_t length, PackedStockCode* code, int64_t* usedBytes = nullptr);
// Splits the text at line feeds and keeps the code of each line that starts
// with one, skipping codes already kept, up to 5000 codes.
void ParseCodeList(const char* text, int64_t length, CodeListParse* out);

// How an import ended.
enum class CodeListImport { Imported, NoCode, NotManual };
// Live manual group g takes the parsed codes in their order (bits and lists
// follow). A list without any code leaves the group as it was.
CodeListImport ImportCodeListIntoGroup(int g, const CodeListParse& parse);

// The clipboard text of a group: per member "・code name", "・code",
// "code name" or "code", each line ending in one line feed, appended while
// the text stays below kGroupClipboardBytes. Writes at most size bytes with
// a terminating zero; returns the text's length.
size_t FormatGroupClipboardText(const StockGroup& group, bool withNames, bool withBullet, char* out, size_t size);
