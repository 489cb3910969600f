/*
 * Tells Japanese encodings apart with a single scan and turns EUC-JP or ISO-2022-JP bytes into
 * Shift-JIS. EUC-JP goes through two passes: ConvertEucToShiftJis rewrites it as 7-bit text with
 * escape sequences, and ConvertJisToShiftJis then turns that into Shift-JIS pairs. Both passes
 * walk the source while tracking a JisMode and write through an Output, which remembers an
 * overflow until Finish reports it.
 */
#include "online/JapaneseText.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSingleShift2 = 0x8E;   // EUC-JP: a half-width kana follows
constexpr uint8_t kSingleShift3 = 0x8F;   // EUC-JP: a JIS X 0212 pair follows
// JIS X 0208 row 2, cell 14: the geta mark that stands for what cannot be shown.
constexpr uint8_t kGetaMark[2] = {0x22, 0x2E};

enum class JisMode { Ascii, DoubleByte, Kana };

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }
bool IsJisByte(uint8_t byte) { return InRange(byte, 0x21, 0x7E); }
bool IsEucByte(uint8_t byte) { return InRange(byte, 0xA1, 0xFE); }

// A target that refuses the byte that would not leave room for the zero.
struct Output {
    uint8_t* bytes;
    size_t size;
    size_t length;
    bool overflow;

    // A refused byte leaves length as it was, so every later byte is refused too and the text
    // never has a gap.
    void Put(uint8_t byte)
    {
        if (length + 1 >= size) {
            overflow = true;
            return;
        }
        bytes[length++] = byte;
    }
    void Put(const char* sequence)
    {
        for (; *sequence; ++sequence) Put(static_cast<uint8_t>(*sequence));
    }
    // After an overflow the target becomes an empty string and not a cut one, so a caller cannot
    // mistake half a conversion for a whole.
    bool Finish(size_t* outLength)
    {
        if (size == 0) overflow = true;   // not even the terminating zero fits
        if (size > 0) bytes[overflow ? 0 : length] = 0;
        *outLength = overflow ? 0 : length;
        return !overflow;
    }
};

const char* EscapeOf(JisMode mode)
{
    switch (mode) {
    case JisMode::DoubleByte: return "\x1b$B";
    case JisMode::Kana: return "\x1b(I";
    default: return "\x1b(B";
    }
}

void SwitchMode(Output& out, JisMode* mode, JisMode wanted)
{
    if (*mode == wanted) return;
    out.Put(EscapeOf(wanted));
    *mode = wanted;
}

// The escape sequence at text (ESC included) as a mode; false for others.
bool ReadEscape(const uint8_t* text, size_t left, JisMode* mode)
{
    // Fails before mode is touched, as does an unknown escape, which lets ConvertJisToShiftJis
    // pass its running mode straight in.
    if (left < 3 || text[0] != kEscape) return false;
    if (text[1] == '$' && (text[2] == 'B' || text[2] == '@')) *mode = JisMode::DoubleByte;
    else if (text[1] == '(' && (text[2] == 'B' || text[2] == 'J')) *mode = JisMode::Ascii;
    else if (text[1] == '(' && text[2] == 'I') *mode = JisMode::Kana;
    else return false;
    return true;
}

// Two JIS rows share one lead byte: the odd row takes the lower trail bytes, the even row the
// upper. 0x24 0x22 gives lead 0x82 and, the row being even, trail 0xA0.
void PutShiftJisOfJis(Output& out, uint8_t first, uint8_t second)
{
    uint8_t lead = static_cast<uint8_t>(((first - 0x21) >> 1) + 0x81);
    // Leads continue at 0xE0, past the range of the half-width kana: a first byte of 0x5F gives
    // 0xA0, moved to 0xE0.
    if (lead > 0x9F) lead += 0x40;
    uint8_t trail;
    if (first & 1) {
        trail = static_cast<uint8_t>(second + 0x1F);
        // Shift-JIS has no trail byte 0x7F, so 0x60 in an odd row becomes 0x80.
        if (trail >= 0x7F) ++trail;
    } else {
        trail = static_cast<uint8_t>(second + 0x7E);
    }
    out.Put(lead);
    out.Put(trail);
}

}  // namespace

TextEncoding ClassifyJapaneseText(const uint8_t* text, size_t length)
{
    bool highBytes = false;
    for (size_t at = 0; at < length; ++at) {
        const uint8_t byte = text[at];
        JisMode mode;
        if (byte == kEscape && ReadEscape(text + at, length - at, &mode) && mode == JisMode::DoubleByte)
            return TextEncoding::Iso2022Jp;
        if (byte < 0x80) continue;
        if (InRange(byte, 0x81, 0x9F) || at + 1 == length) return TextEncoding::ShiftJis;
        // EUC-JP second bytes start at 0xA1, so such a pair cannot be EUC-JP.
        if (InRange(byte, 0xE0, 0xEF) && InRange(text[at + 1], 0x40, 0xA0)) return TextEncoding::ShiftJis;
        highBytes = true;
        ++at;   // the second byte of the pair
    }
    return highBytes ? TextEncoding::EucJp : TextEncoding::Ascii;
}

bool ConvertEucToShiftJis(const uint8_t* source, size_t length, uint8_t* target, size_t targetSize,
                          size_t* outLength)
{
    Output out{target, targetSize, 0, false};
    JisMode mode = JisMode::Ascii;
    size_t at = 0;
    while (at < length && !out.overflow) {
        const uint8_t byte = source[at];
        const size_t left = length - at;
        if (byte == kSingleShift2 && left >= 2 && InRange(source[at + 1], 0xA1, 0xDF)) {
            SwitchMode(out, &mode, JisMode::Kana);
            out.Put(source[at + 1] & 0x7F);
            at += 2;
        } else if (byte == kSingleShift3 && left >= 3 && IsEucByte(source[at + 1]) && IsEucByte(source[at + 2])) {
            SwitchMode(out, &mode, JisMode::DoubleByte);
            out.Put(kGetaMark[0]);
            out.Put(kGetaMark[1]);
            at += 3;
        } else if (IsEucByte(byte) && left >= 2 && IsEucByte(source[at + 1])) {
            SwitchMode(out, &mode, JisMode::DoubleByte);
            out.Put(byte & 0x7F);
            out.Put(source[at + 1] & 0x7F);
            at += 2;
        } else {
            // 7-bit text, and a stray high byte kept as it came.
            SwitchMode(out, &mode, JisMode::Ascii);
            out.Put(byte);
            ++at;
        }
    }
    // Text that ends in a double-byte or kana run still has to close in ASCII. A lone two-byte
    // pair thus grows to eight bytes: escape, pair, escape.
    SwitchMode(out, &mode, JisMode::Ascii);
    return out.Finish(outLength);
}

// The output is never longer than the source, so a target of length + 1 bytes always suffices.
bool ConvertJisToShiftJis(const uint8_t* source, size_t length, uint8_t* target, size_t targetSize,
                          size_t* outLength)
{
    Output out{target, targetSize, 0, false};
    JisMode mode = JisMode::Ascii;
    size_t at = 0;
    while (at < length && !out.overflow) {
        const uint8_t byte = source[at];
        if (ReadEscape(source + at, length - at, &mode)) {
            at += 3;
        } else if (mode == JisMode::DoubleByte && IsJisByte(byte) && at + 1 < length && IsJisByte(source[at + 1])) {
            PutShiftJisOfJis(out, byte, source[at + 1]);
            at += 2;
        } else if (mode == JisMode::Kana && InRange(byte, 0x21, 0x5F)) {
            out.Put(byte | 0x80);
            ++at;
        } else {
            // Line breaks inside a double-byte run come through here and leave the mode unchanged.
            out.Put(byte);
            ++at;
        }
    }
    return out.Finish(outLength);
}
