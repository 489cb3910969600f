// The texts that the data services and the maker's server send, read
// without trusting them: the second data service's error and login
// replies, its file list, its split list and stock-information files turned
// into the split-list and stock-master texts, and the version list of the
// program update. Every reader stops at the given length, never at a zero.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// --- Second data service: error and login replies ----------------------------

constexpr char kService2ErrorPrefix[] = "@ErrorCode:";
constexpr size_t kService2HashChars = 32;
constexpr size_t kService2HashBytes = 64;    // the login block's field
constexpr size_t kService2HostBytes = 64;

// Results of the second service's operations besides its code table.
constexpr int32_t kService2Ok = 0;
constexpr int32_t kService2Refused = 4;          // code 60001, or no account given
constexpr int32_t kService2BadLogin = 5;         // code 60002, or no usable hash or host
constexpr int32_t kService2UnknownCode = 10;
constexpr int32_t kService2NoReply = 11;
constexpr int32_t kService2BadReply = -1;
constexpr int32_t kService2NoMemory = -2;

// True when the reply begins with "@ErrorCode:"; *code is its decimal
// number (0 when no digits follow; at most nine digits are read).
bool ParseService2ErrorReply(const char* reply, size_t length, uint32_t* code);
// The result of an error code (60001 4 .. 60097 9, any other 10).
int32_t Service2ResultOfCode(uint32_t code);
// The message of a result 4..10, or the unknown-error message.
const char* Service2MessageOfResult(int32_t result);

// A login reply: an error reply gives its code's result (*errorCode set);
// otherwise "<hash>\t<host>" with a hash of exactly 32 letters and digits
// and a host of letters, digits, dots and hyphens (up to 63, ending at the
// end of the text or a line end) gives 0 with both copied out; anything
// else gives -1 and leaves both untouched.
int32_t ParseService2LoginReply(const char* reply, size_t length, char (&hash)[kService2HashBytes],
                                char (&host)[kService2HostBytes], uint32_t* errorCode);
// A hash of exactly 32 characters before its terminating zero.
bool IsCompleteService2Hash(const char* hash, size_t size);

// A login value for the query: letters, digits, "@", ".", "-" and "_" as
// they stand, every other byte as "%XX", so that "&", "#", "%" or "+" in a
// password cannot cut or change the query. False when out is too small.
bool PercentEncodeQueryValue(const char* text, char* out, size_t size);

// --- Second data service: the file list --------------------------------------

// True when a line of the list (lines split at CR and LF, empty ones
// skipped) contains the name.
bool Service2ListHasName(const char* list, size_t length, const char* name);
// The newest entry of a kind ("inf" or "day"): an entry is the first field
// of a line (after a leading TAB, up to a comma or TAB, at most 63
// characters); one of the kind is the prefix, eight digits and "g". The
// one with the greatest eight-digit number is copied out; false when none.
bool NewestService2Entry(const char* list, size_t length, const char* prefix, char* out, size_t size);

// --- Second data service: split list and stock master ------------------------

// The split list (CSV rows: code, date, skipped, ratio) as the split-list
// text: "yyyymmdd,0" of today, then "date,code,ratio" per row. A row whose
// code or date does not end in a comma within 15 characters ends it. False
// (out unchanged in meaning) when the text does not fit the room.
bool ConvertService2SplitList(const char* csv, size_t length, PackedDate today, char* out, size_t room,
                              size_t* outLength);

// The stock-master text from the stock-information file and the newest day
// price file: "yyyymmdd,0" of today, then one row per stock of the
// information file that has a market in the day file. The day file is
// indexed in one pass. False when the text does not fit the room.
bool BuildService2StockMaster(const char* info, size_t infoLength, const char* day, size_t dayLength,
                              PackedDate today, char* out, size_t room, size_t* outLength);
// The same text, searching the whole day file once per stock as the
// service's own description does: kept to check the index against.
bool BuildService2StockMasterByScan(const char* info, size_t infoLength, const char* day, size_t dayLength,
                                    PackedDate today, char* out, size_t room, size_t* outLength);

// --- The version list of the program update ----------------------------------

// One entry of newvers.txt that applies to a version.
struct ProgramUpdateEntry {
    int newMajor, newMinor, newBuild;   // 0..255 each
    bool hasDate;                       // false when the entry's year is negative
    PackedDate date;
    size_t notesOffset, notesLength;    // the release notes within the text
};
// The version as GetOwnFileVersion packs it.
constexpr uint32_t PackProgramVersion(int major, int minor, int build)
{
    return static_cast<uint32_t>(major) << 24 | static_cast<uint32_t>(minor) << 16 | static_cast<uint32_t>(build) << 8;
}
// The first entry whose version equals ownVersion; false when none does. An
// entry never applies when a version field lies outside 0..255, when its
// date is no calendar date (a negative year stands for none), when its
// line begins with "-" or is cut short.
bool FindProgramUpdateEntry(const char* text, size_t length, uint32_t ownVersion, ProgramUpdateEntry* entry);

// --- Dates -----------------------------------------------------------------

// A packed date that names a day of the calendar (years 1..9999).
bool IsCalendarDate(PackedDate date);
