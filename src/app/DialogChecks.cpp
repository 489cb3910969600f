/*
 * Window-free rules behind several dialogs: reading and clamping typed numbers, cutting text to
 * fixed fields, and deciding whether an input is acceptable. The functions keep no state and work
 * only on their arguments, so the dialog code can call them in any order.
 */
#include "app/DialogChecks.h"

#include "stockdb/CsvText.h"

#include <algorithm>

// Accepts blanks, one optional sign, digits and trailing blanks, and nothing else: " -12 " gives
// -12, while "12a", "- 5" and an empty text are refused. On false the value is left untouched.
bool ParseDialogNumber(const char* text, int64_t* value)
{
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    if (*text < '0' || *text > '9') return false;
    // Far beyond every field: more digits keep the number saturated here.
    constexpr int64_t kSaturation = int64_t{1} << 40;
    int64_t number = 0;
    // Capping at each digit keeps number * 10 well inside 64 bits however long the text is.
    for (; *text >= '0' && *text <= '9'; ++text) number = std::min(kSaturation, number * 10 + (*text - '0'));
    while (*text == ' ' || *text == '\t') ++text;
    if (*text) return false;
    *value = negative ? -number : number;
    return true;
}

// For 1 to 100, "250" gives 100, "-3" gives 1, and a text that is no number gives the minimum.
// Clamping in 64 bits makes the narrowing cast exact.
int32_t ClampDialogNumber(const char* text, int32_t min, int32_t max)
{
    int64_t number = min;
    if (!ParseDialogNumber(text, &number)) return min;
    return static_cast<int32_t>(std::clamp<int64_t>(number, min, max));
}

// Copies whole characters only and terminates the field; returns the bytes kept. With a 5-byte
// field, one single-byte and two double-byte characters keep 3 bytes, because the last pair would
// need the place of the null. A null text gives an empty field.
int CutTextToField(const char* text, char* field, int fieldBytes)
{
    if (!field || fieldBytes <= 0) return 0;
    int kept = 0;
    while (text && text[kept]) {
        // A lead byte directly before the null counts as one byte, so the copy never steps over
        // the end of the text.
        const int width = IsLeadByte932(static_cast<unsigned char>(text[kept])) && text[kept + 1] ? 2 : 1;
        if (kept + width > fieldBytes - 1) break;
        for (int k = 0; k < width; ++k) field[kept + k] = text[kept + k];
        kept += width;
    }
    field[kept] = 0;
    return kept;
}

bool FontSizesChanged(const int32_t remembered[kFontSizeFields], const int32_t now[kFontSizeFields])
{
    return !std::equal(remembered, remembered + kFontSizeFields, now);
}

// Raises the first side that is too small and tells which: 1 for width, 2 for height. If both are
// too small, the height is corrected only on a second call.
int RefuseScreenSize(int32_t* width, int32_t* height)
{
    if (*width < kScreenSizeFloor) {
        *width = kScreenSizeFloor;
        return 1;
    }
    if (*height < kScreenSizeFloor) {
        *height = kScreenSizeFloor;
        return 2;
    }
    return 0;
}

// A tenth rounded down once the threshold is reached, so 1234 lines would propose 123; below it,
// 1.
int32_t ProposedTidyCount(int32_t lineCount) { return lineCount >= kTidyProposalThreshold ? lineCount / 10 : 1; }

bool DataSourceOkEnabled(const DataSourceInput& input)
{
    // Applies to the real-time feed with any source. The broker's texts need only be non-empty,
    // while the second service's also have an upper limit in bytes.
    if ((input.realtime || input.source == 2) && (input.brokerIdBytes <= 0 || input.brokerPasswordBytes <= 0))
        return false;
    if (input.source == 1) {
        if (input.service2IdBytes < 1 || input.service2IdBytes > kDataService2IdChars) return false;
        if (input.service2PasswordBytes < 1 || input.service2PasswordBytes > kDataService2PasswordChars) return false;
    }
    return true;
}

// A remembered page outside the sheet, negative or too high, opens the first page.
int ParameterSheetStartPage(int32_t remembered)
{
    return remembered >= 0 && remembered < kParameterSheetPages ? remembered : 0;
}
