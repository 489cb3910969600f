#include "stockdb/StoredFont.h"

#include "stockdb/ImageFieldRules.h"
#include "stockdb/StockDbHooks.h"

#include <cstring>

namespace {

// Far beyond any size the font dialog lists, even on a screen scaled to
// 500 %, and far below sizes that overflow the text measurements.
constexpr int64_t kMaxFontPixels = 500;
constexpr int64_t kHeaviestWeight = 1000;
constexpr int64_t kLastOutPrecision = 10;    // OUT_PS_ONLY_PRECIS
constexpr int64_t kLastQuality = 6;          // CLEARTYPE_NATURAL_QUALITY

// The LOGFONT fields by their offsets. Chart and list texts are drawn
// horizontally, so a turned font (escapement, orientation) is no font of
// this program.
const FieldRule kFontRules[] = {
    RangeRule("height", 0, FieldType::I32, -kMaxFontPixels, kMaxFontPixels),
    RangeRule("width", 4, FieldType::I32, 0, kMaxFontPixels),
    RangeRule("escapement", 8, FieldType::I32, 0, 0),
    RangeRule("orientation", 12, FieldType::I32, 0, 0),
    RangeRule("weight", 16, FieldType::I32, 0, kHeaviestWeight),
    FlagRule("italic, underline, strike-out", 20, FieldType::U8, 3),
    RangeRule("output precision", 24, FieldType::U8, 0, kLastOutPrecision),
    RangeRule("quality", 26, FieldType::U8, 0, kLastQuality),
    TextRule("face name", kFontFaceOffset, kFontFaceBytes),
};

// The character sets Windows knows (ANSI_CHARSET .. OEM_CHARSET).
constexpr uint8_t kCharSets[] = {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255};

bool IsKnownCharSet(uint8_t charSet)
{
    for (uint8_t known : kCharSets)
        if (known == charSet) return true;
    return false;
}

// The clipping precision: its low four bits one of the three defined ones
// (default, character, stroke); the upper bits are flags.
bool IsKnownClipPrecision(uint8_t value) { return (value & 0x0F) <= 2; }

// Pitch 0..2 in the low two bits, bit 2 unused, MONO_FONT (bit 3) allowed,
// and a family FF_DONTCARE .. FF_DECORATIVE in the upper four bits.
bool IsKnownPitchAndFamily(uint8_t value) { return (value & 0x03) <= 2 && (value & 0x04) == 0 && (value >> 4) <= 5; }

bool IsZeroRecord(const uint8_t (&record)[kLogFontBytes])
{
    for (uint8_t byte : record)
        if (byte) return false;
    return true;
}

bool IsFaceAcceptable(const char* face)
{
    if (face[0] == 0) return true;   // the default face
    return face[0] != '@' && HookedInstalledFace(face);
}

}  // namespace

bool IsStoredFontUsable(const uint8_t (&record)[kLogFontBytes])
{
    if (IsZeroRecord(record)) return true;
    if (FindFieldFault(record, kFontRules)) return false;
    if (!IsKnownCharSet(record[23]) || !IsKnownClipPrecision(record[25]) || !IsKnownPitchAndFamily(record[27])) return false;
    char face[kFontFaceBytes];
    memcpy(face, record + kFontFaceOffset, sizeof face);
    return IsFaceAcceptable(face);
}
