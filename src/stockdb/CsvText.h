// Readers of the comma/TAB texts that every import parses, and a few text
// scanners. A text is a byte buffer with a length; lines end with CR,
// optionally followed by LF. Positions are byte offsets.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// Copies the field at *pos up to ',', TAB or CR into out (at most
// outSize - 1 bytes, the rest of a longer field is skipped) and moves *pos
// past the separator, or onto the CR. A field that runs to the end of the
// buffer leaves *pos unchanged; *pos at or past len yields an empty field.
void ReadCsvField(const char* buffer, int64_t len, int64_t* pos, char* out, int outSize);
PackedStockCode ReadCsvCode(const char* buffer, int64_t len, int64_t* pos);
int32_t ReadCsvInt(const char* buffer, int64_t len, int64_t* pos);
double ReadCsvDouble(const char* buffer, int64_t len, int64_t* pos);

// Moves *pos past the next CR at or after it, and past one LF behind it.
// Returns the new position, or -1 (also stored) when no CR follows or
// nothing follows the line end.
int64_t NextCsvLine(const char* buffer, int64_t len, int64_t* pos);

void LfToCr(char* buffer, int64_t len);
int64_t CountLines(const char* buffer, int64_t len);   // 1 + number of CRs

// Leading blanks, an optional sign, digits up to the first other character;
// 0 when none. The lenient conversions of the text imports.
int32_t ParseLenientInt(const char* text);
double ParseLenientDouble(const char* text);

// Splits at commas (runs of commas are one separator, empty fields skipped)
// into a new array of new strings; null when an allocation failed.
char** SplitByComma(const char* text, int* countOut);
void FreeBlockArray(char** blocks, int count);

// Copies ASCII digits and letters; full-width digits and letters of code
// page 932 become their ASCII forms; everything else is dropped. 0 for a
// null source or destination, else 1. dst needs room for len + 1 bytes.
int NormalizeToAscii(const char* src, int64_t len, char* dst);

// Offset of the first occurrence of needle, or 0 when absent (a match at 0
// also gives 0).
int64_t FindText(const char* needle, const char* buffer, int64_t len);
// Searches from *pos; on a match sets *pos to it and returns 1, else 0.
int FindTextForward(const char* needle, const char* buffer, int64_t* pos, int64_t len);
// Looks for a TAB from *pos + 1 on; sets *pos just past it and returns 1.
int SkipPastTab(const char* buffer, int64_t* pos, int64_t len);

// Code page 932 text: the first byte of a double-byte character.
inline bool IsLeadByte932(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }
// Copies code page 932 text into size bytes, cutting at a whole character.
void CopyCp932Cut(const char* text, char* out, size_t size);
