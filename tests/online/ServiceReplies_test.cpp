// The readers of what the data services and the maker's server send: error
// and login replies, the file list, the split list and stock master, and
// the version list of the program update.
#include "online/ServiceReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Literal replies are fed to the parsers and converters, and what comes back is compared with
// tables of expected values. The functions take a pointer and a length, so several cases shorten
// the length or the output room to show where reading or writing ends. Convert and Master wrap the
// functions that fill a buffer and turn their output into strings that the tests can compare. The
// tests share constant text and no changing state, so their order does not matter.
const std::string kHash = "0123456789abcdef0123456789ABCDEF";

// --- Error and login replies -----------------------------------------------------

struct ErrorRow {
    const char* reply;
    bool isError;
    // Compared in rows with isError set; in the other rows code and result are filler.
    uint32_t code;
    int32_t result;
};

TEST(Service2Replies, ErrorCodesGiveTheirResults)
{
    // Five listed codes and 60097 have results of their own, while a missing number and 0 share
    // result 10 with 60098. Eleven nines come back as 999999999, nine digits, a value that still
    // fits in 32 bits where the whole number would not. The last row shows that the prefix must
    // stand at the very start of the reply.
    const ErrorRow rows[] = {
        {"@ErrorCode:60001", true, 60001, 4},  {"@ErrorCode:60002\r\n", true, 60002, 5},
        {"@ErrorCode:60003", true, 60003, 6},  {"@ErrorCode:60010", true, 60010, 7},
        {"@ErrorCode:60020", true, 60020, 8},  {"@ErrorCode:60097", true, 60097, 9},
        {"@ErrorCode:60098", true, 60098, 10}, {"@ErrorCode:", true, 0, 10},
        {"@ErrorCode:0", true, 0, 10},         {"@ErrorCode:99999999999", true, 999999999, 10},
        {"@Error", false, 0, 0},               {"x@ErrorCode:60001", false, 0, 0},
    };
    for (const ErrorRow& row : rows) {
        // The start value differs from every expected code, so the row without digits proves that
        // the parser writes 0 itself instead of leaving the variable alone.
        uint32_t code = 12345;
        EXPECT_EQ(ParseService2ErrorReply(row.reply, strlen(row.reply), &code), row.isError) << row.reply;
        if (!row.isError) continue;
        EXPECT_EQ(code, row.code) << row.reply;
        EXPECT_EQ(Service2ResultOfCode(code), row.result) << row.reply;
    }
}

TEST(Service2Replies, ErrorReplyIsNeverReadPastItsLength)
{
    const char text[] = "@ErrorCode:60001";
    uint32_t code = 0;
    // The digits lie beyond the given length: only the prefix counts.
    ASSERT_TRUE(ParseService2ErrorReply(text, 11, &code));
    EXPECT_EQ(code, 0u);
    // The prefix with its colon is 11 characters long; at 10 the colon is missing and the reply no
    // longer counts as an error.
    EXPECT_FALSE(ParseService2ErrorReply(text, 10, &code));
}

struct LoginRow {
    std::string reply;
    // 0 means the login was accepted and -1 a malformed reply; an error reply gives the result of
    // its code, as 60001 gives 4.
    int32_t result;
    // A null host is not compared: the reply either fails or, with 63 letters, is checked for its
    // result and hash alone.
    const char* host;
};

TEST(Service2Replies, LoginReplyNeedsAWholeHashAndAPlainHost)
{
    // The row ending in %& has the right 32 characters, so it fails for its characters and not for
    // its length. The host rows refuse a path, a port and a user part, which leaves a bare host
    // name. A line end after the host is dropped and does not become part of it.
    const LoginRow rows[] = {
        {kHash + "\t127.0.0.1", 0, "127.0.0.1"},
        {kHash + "\tdata2.example\r\n", 0, "data2.example"},
        {kHash + "\t127.0.0.1\n", 0, "127.0.0.1"},
        {kHash, -1, nullptr},                                   // no TAB
        {kHash.substr(1) + "\t127.0.0.1", -1, nullptr},          // 31 characters
        {kHash + "0\t127.0.0.1", -1, nullptr},                   // 33 characters
        {"0123456789abcdef0123456789ABCD%&\t127.0.0.1", -1, nullptr},
        {kHash + "\t", -1, nullptr},                             // no host
        {kHash + "\thost/path", -1, nullptr},
        {kHash + "\thost:80", -1, nullptr},
        {kHash + "\tuser@host", -1, nullptr},
        {kHash + "\t" + std::string(64, 'h'), -1, nullptr},     // longer than 63
        {kHash + "\t" + std::string(63, 'h'), 0, nullptr},
        {"@ErrorCode:60001", 4, nullptr},
        {"@ErrorCode:60097", 9, nullptr},
    };
    for (const LoginRow& row : rows) {
        // Both buffers start as "old", so a refused reply can be shown to leave them untouched. A
        // parser that stored the hash before it had checked the host would fail here.
        char hash[kService2HashBytes] = "old", host[kService2HostBytes] = "old";
        uint32_t code = 0;
        EXPECT_EQ(ParseService2LoginReply(row.reply.data(), row.reply.size(), hash, host, &code), row.result)
            << row.reply;
        if (row.result == 0) {
            EXPECT_EQ(std::string(hash), kHash);
            if (row.host) {
                EXPECT_STREQ(host, row.host);
            }
        } else {
            EXPECT_STREQ(hash, "old") << row.reply;
            EXPECT_STREQ(host, "old") << row.reply;
        }
    }
}

TEST(Service2Replies, LoginValuesArePercentEncodedWhereTheyWouldChangeTheQuery)
{
    // The at sign, hyphen, underscore and dot pass through, while characters such as & and #
    // become a percent sign and two upper-case hex digits. The percent sign is encoded too, so
    // that 50% cannot be taken for the start of an escape. Bytes above 0x7F are encoded one by
    // one, a double-byte character giving two escapes.
    const std::pair<const char*, const char*> rows[] = {
        {"user@mail.example", "user@mail.example"},
        {"a-b_c.d", "a-b_c.d"},
        {"p&w", "p%26w"},
        {"p#w", "p%23w"},
        {"50%", "50%25"},
        {"a+b", "a%2Bb"},
        {"a b=c", "a%20b%3Dc"},
        {"\x82\xa0", "%82%A0"},
        {"", ""},
    };
    for (const auto& [text, expected] : rows) {
        char out[64];
        ASSERT_TRUE(PercentEncodeQueryValue(text, out, sizeof out)) << text;
        EXPECT_STREQ(out, expected);
    }
    // Encoded, "a&b" becomes a%26b, five characters and a terminator, which four bytes cannot
    // hold. "abc" with its terminator fills them exactly, so the limit itself is accepted.
    char small[4];
    EXPECT_FALSE(PercentEncodeQueryValue("a&b", small, sizeof small));
    EXPECT_TRUE(PercentEncodeQueryValue("abc", small, sizeof small));
}

// --- The file list ---------------------------------------------------------------

const std::string kList =
    "\tdmo20261100g,123\r\n"
    "day20261201g\t456\r\n"
    "\r\n"
    "inf20261130g,1\n"
    "inf20261201g,2\r"
    "inf2026120xg,3\n"
    "inf20261202h,4\n"
    "day20261130g\n"
    "devstksplitg\n";

TEST(Service2FileList, NamesAreFoundInAnyLine)
{
    // The names stand after a leading TAB, before a comma or a TAB, and on a line with nothing
    // else. The empty name is not found although the list has an empty line, and neither is a name
    // that contains a line break.
    const std::pair<const char*, bool> rows[] = {
        {"dmo20261100g", true}, {"day20261201g", true}, {"devstksplitg", true},
        {"day20261202g", false}, {"", false}, {"g\r\nd", false},
    };
    for (const auto& [name, found] : rows)
        EXPECT_EQ(Service2ListHasName(kList.data(), kList.size(), name), found) << name;
    // The last line's name lies beyond a shortened length.
    EXPECT_FALSE(Service2ListHasName(kList.data(), kList.size() - 6, "devstksplitg"));
}

TEST(Service2FileList, NewestEntriesOfEachKind)
{
    // The greatest date wins, not the last line: day20261201g stands before day20261130g. Of the
    // inf names, 2026120x is passed over for its letter among the digits and 20261202h for its
    // ending, although its date would be the newest.
    char name[64];
    ASSERT_TRUE(NewestService2Entry(kList.data(), kList.size(), "inf", name, sizeof name));
    EXPECT_STREQ(name, "inf20261201g");
    ASSERT_TRUE(NewestService2Entry(kList.data(), kList.size(), "day", name, sizeof name));
    EXPECT_STREQ(name, "day20261201g");
    EXPECT_FALSE(NewestService2Entry(kList.data(), kList.size(), "xyz", name, sizeof name));
    // This name has seven digits where eight are needed, so a kind can be present in the list and
    // still have no entry.
    EXPECT_FALSE(NewestService2Entry("inf2026120g\n", 12, "inf", name, sizeof name));
}

// --- Split list ------------------------------------------------------------------

std::string Convert(const std::string& csv, size_t room = 4096, bool* ok = nullptr)
{
    std::vector<char> out(room + 1, 0);
    size_t length = 0;
    const bool converted = ConvertService2SplitList(csv.data(), csv.size(), PackDate(2026, 12, 1), out.data(), room,
                                                    &length);
    if (ok) *ok = converted;
    // A failure gives an empty string, which cannot be confused with a success: even an empty list
    // yields the line "20261201,0".
    return converted ? std::string(out.data(), length) : std::string();
}

TEST(Service2SplitList, RowsBecomeDateCodeRatio)
{
    // The first output line carries the date passed in by Convert. After it each row is rearranged
    // from code, date, a dropped field and ratio to date, code and ratio. A last line without a
    // line end still counts. The 16-digit code ends the conversion, so the good 9999 row behind it
    // is missing from the result as well.
    const std::pair<std::string, std::string> rows[] = {
        {"1301,20260401,x,1:2\r\n7203,20260501,,1:5\r\n",
         "20261201,0\r\n20260401,1301,1:2\r\n20260501,7203,1:5\r\n"},
        {"1301,20260401,x,1:2", "20261201,0\r\n20260401,1301,1:2\r\n"},
        // A code that does not end in a comma within 15 characters ends it.
        {"1301,20260401,x,1:2\n1234567890123456,20260401,x,1:3\n9999,20260101,x,1:4\n",
         "20261201,0\r\n20260401,1301,1:2\r\n"},
        {"1301;20260401,x,1:2\n", "20261201,0\r\n"},
        {"", "20261201,0\r\n"},
        // The ratio is cut at 31 characters.
        {"1301,20260401,x," + std::string(40, '9') + "\n",
         "20261201,0\r\n20260401,1301," + std::string(31, '9') + "\r\n"},
    };
    for (const auto& [csv, expected] : rows) EXPECT_EQ(Convert(csv), expected) << csv;
}

TEST(Service2SplitList, TextBeyondTheRoomWritesNothing)
{
    // Each row turns into 19 bytes, so a hundred of them and the 12-byte first line need 1912: far
    // over 200 and well within 4096.
    std::string csv;
    for (int i = 0; i < 100; ++i) csv += "1301,20260401,x,1:2\r\n";
    bool ok = true;
    Convert(csv, 200, &ok);
    EXPECT_FALSE(ok);
    Convert(csv, 4096, &ok);
    EXPECT_TRUE(ok);
}

// --- Stock master ------------------------------------------------------------------

std::string Master(const std::string& info, const std::string& day, bool byScan)
{
    std::vector<char> out(1 << 16);
    size_t length = 0;
    // Both builders have the same signature, so one pointer and one call serve for either, and the
    // tests can hold their results against each other.
    const auto build = byScan ? BuildService2StockMasterByScan : BuildService2StockMaster;
    if (!build(info.data(), info.size(), day.data(), day.size(), PackDate(2026, 12, 1), out.data(), out.size(), &length))
        return "(failed)";
    return std::string(out.data(), length);
}

TEST(Service2StockMaster, RowsTakeTheirMarketFromTheDayFile)
{
    const std::string info =
        "1301,Kyokuyo,KYOKUYOU,1,2,3\r\n"
        "7203,Toyota,TOYOTAJIDOUSHA,4,5,6\r\n"
        "130A,New,SHINKI,7,8,9\r\n"
        "12345,TooLong,NAGASUGIRU,1,1,1\r\n"
        "9999,NoMarket,SHIJOUNASHI,1,1,1\r\n";
    // 1301 has three rows, and its market is tp: the n row before it is passed over and the ts row
    // after it does not replace it. 9999 has no row here and so drops out of the result.
    const std::string day =
        "20261130,1301,n,1,1,1,1,1\r\n"
        "20261130,1301,tp,1,1,1,1,1\r\n"
        "20261130,1301,ts,1,1,1,1,1\r\n"
        "20261130,7203,tp,1,1,1,1,1\r\n"
        "20261130,130A,tg,1,1,1,1,1\r\n";
    // The sixth field is the reading cut to six bytes, as KYOKUYOU becomes KYOKUY; SHINKI has six
    // already and stays whole.
    const std::string expected =
        "20261201,0\r\n"
        "1301,tp,vmvs,Kyokuyo,KYOKUYOU,KYOKUY,1,2,3\r\n"
        "7203,tp,vmvs,Toyota,TOYOTAJIDOUSHA,TOYOTA,4,5,6\r\n"
        "130A,tg,vmvs,New,SHINKI,SHINKI,7,8,9\r\n";
    EXPECT_EQ(Master(info, day, false), expected);
    EXPECT_EQ(Master(info, day, true), expected);
}

TEST(Service2StockMaster, ShortNameNeverCutsADoubleByteCharacter)
{
    // Code page 932: "ア" is 0x83 0x41; seven bytes "aア" + "アア" would cut
    // the last one in half at six bytes.
    const std::string info = "1301,name,a\x83\x41\x83\x41\x83\x41,1,2,3\n";
    const std::string day = "20261130,1301,tp,1,1,1,1,1\n";
    const std::string text = Master(info, day, false);
    // The short name must be five bytes, the letter and two whole characters. The commas on both
    // sides keep the seven-byte reading, which is also in the row, from matching.
    EXPECT_NE(text.find(",a\x83\x41\x83\x41,1,2,3\r\n"), std::string::npos) << text;
    EXPECT_EQ(text, Master(info, day, true));
}

TEST(Service2StockMaster, IndexAndScanAgreeOnAnyOrder)
{
    // 37 and 900 have no common factor, so the 300 codes differ, and they come unsorted: 1888 is
    // followed by 1025. The day rows mix the cases: i = 3 has no row, 5 has n alone, 7 has tp and
    // then ts, 21 has ts alone and 35 has n before ts.
    std::string info, day;
    for (int i = 0; i < 300; ++i) {
        char code[8];
        snprintf(code, sizeof code, "%04d", 1000 + (i * 37) % 900);
        info += std::string(code) + ",n" + code + ",r" + code + ",1,2,3\n";
        if (i % 3) day += std::string("20261130,") + code + "," + (i % 5 ? "tp" : "n") + ",1,1,1,1,1\n";
        if (i % 7 == 0) day += std::string("20261130,") + code + ",ts,1,1,1,1,1\n";
    }
    EXPECT_EQ(Master(info, day, false), Master(info, day, true));
}

// --- The version list ----------------------------------------------------------------

constexpr uint32_t kOwn = PackProgramVersion(22, 0, 0);

struct UpdateRow {
    const char* name;
    std::string text;
    bool found;
    // This and the fields below are compared for found entries alone; the other rows hold filler.
    int newBuild;
    bool hasDate;
    const char* notes;
};

TEST(VersionList, EntriesApplyOnlyWhenWhole)
{
    const std::string tail = "\n-\n..........\n";
    // An entry is the version it applies to, a text, the new version, a text and a date, then
    // notes up to a line with a dash. A date of -1, 0, 0 is accepted and means that there is none,
    // whereas 30 February or month 13 makes the whole entry fail. The second row shows that the
    // walk goes on past an entry for another version.
    const UpdateRow rows[] = {
        {"match", "22\t0\t0\tx\t22\t0\t1\ty\t2026\t12\t1\nnote one\nnote two\n-\n", true, 1, true,
         "note one\nnote two\n"},
        {"second entry", "21\t0\t0\tx\t21\t0\t9\ty\t2026\t1\t1\nold\n-\n22\t0\t0\tx\t22\t1\t0\ty\t-1\t0\t0\nnew\n-\n",
         true, 0, false, "new\n"},
        {"no match", "21\t0\t0\tx\t22\t0\t1\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"dash line", "-22\t0\t0\tx\t22\t0\t1\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"empty field 4", "22\t0\t0\t\t22\t0\t1\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"version 256", "22\t0\t0\tx\t22\t0\t256\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"negative version", "22\t0\t0\tx\t22\t-1\t1\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"no date", "22\t0\t0\tx\t22\t0\t1\ty\t2026\t2\t30\nnote\n-\n" + tail, false, 0, false, ""},
        {"month 13", "22\t0\t0\tx\t22\t0\t1\ty\t2026\t13\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"text field", "22\t0\t0\tx\t22\t0\tb\ty\t2026\t12\t1\nnote\n-\n" + tail, false, 0, false, ""},
        {"cut short", "22\t0\t0\tx\t22\t0", false, 0, false, ""},
        {"too short", "22\t0\t0", false, 0, false, ""},
    };
    for (const UpdateRow& row : rows) {
        ProgramUpdateEntry entry = {};
        ASSERT_EQ(FindProgramUpdateEntry(row.text.data(), row.text.size(), kOwn, &entry), row.found) << row.name;
        if (!row.found) continue;
        EXPECT_EQ(entry.newBuild, row.newBuild) << row.name;
        EXPECT_EQ(entry.hasDate, row.hasDate) << row.name;
        // The entry gives the notes as an offset and a length within the caller's text, so they
        // are cut out of the row here. They keep their last line end and stop before the dash.
        EXPECT_EQ(row.text.substr(entry.notesOffset, entry.notesLength), row.notes) << row.name;
    }
}

// The text has 23 bytes and its entry starts at offset 15, past the stop at 13.
TEST(VersionList, WalkStopsTenBytesBeforeTheEnd)
{
    // The entry begins within the last ten bytes: it is never read.
    const std::string text = "xxxxxxxxxxxx\n-\n22\t0\t0\tx";
    ProgramUpdateEntry entry;
    EXPECT_FALSE(FindProgramUpdateEntry(text.data(), text.size(), kOwn, &entry));
}

TEST(Dates, CalendarDates)
{
    // 2024 is a leap year and 2026 is not. A date of 0 is refused as well, so an unset date does
    // not pass for a real one.
    EXPECT_TRUE(IsCalendarDate(PackDate(2024, 2, 29)));
    EXPECT_FALSE(IsCalendarDate(PackDate(2026, 2, 29)));
    EXPECT_FALSE(IsCalendarDate(0));
    EXPECT_FALSE(IsCalendarDate(PackDate(2026, 13, 1)));
    EXPECT_FALSE(IsCalendarDate(PackDate(2026, 0, 1)));
}

}  // namespace
