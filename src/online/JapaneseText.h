// The Japanese text encodings that downloads arrive in (Shift-JIS, EUC-JP,
// ISO-2022-JP) told apart, and the two converters that bring them to
// Shift-JIS, following the published JIS X 0208 relations between them.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TextEncoding { Ascii, ShiftJis, EucJp, Iso2022Jp };

// One scan from the start decides: ESC "$" "B" or ESC "$" "@" outside a
// double-byte character is ISO-2022-JP (whatever follows); a lead byte
// 0x81..0x9F, a high byte as the last byte, or a lead byte 0xE0..0xEF
// followed by 0x40..0xA0 is Shift-JIS; other high bytes are EUC-JP; no high
// byte at all is plain 7-bit text.
TextEncoding ClassifyJapaneseText(const uint8_t* text, size_t length);

// EUC-JP to ISO-2022-JP: ESC "$" "B" before each run of double-byte
// characters and ESC "(" "B" after it, high bits cleared; half-width kana
// runs go between ESC "(" "I" and ESC "(" "B", and a JIS X 0212 character,
// which Shift-JIS cannot hold, becomes the geta mark. (The first of the two
// steps that make Shift-JIS of EUC-JP.)
// Both converters write at most targetSize bytes, the terminating zero
// included, and return false (with *outLength 0) rather than write past it.
bool ConvertEucToShiftJis(const uint8_t* source, size_t length, uint8_t* target, size_t targetSize,
                          size_t* outLength);
// ISO-2022-JP to Shift-JIS: JIS X 0208 pairs between ESC "$" "B" (or "@")
// and the return to ASCII (ESC "(" "B" or "J") become their Shift-JIS
// pairs, ESC "(" "I" runs half-width kana; other bytes are copied.
bool ConvertJisToShiftJis(const uint8_t* source, size_t length, uint8_t* target, size_t targetSize,
                          size_t* outLength);
