// The comma/TAB readers and text scanners under every text import.
#include "stockdb/CsvText.h"
#include "stockdb/StockTableTestTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The length leaves out the closing zero, so the readers have to stop by the length and not by the
// end of the string.
int64_t Length(const char* text) { return static_cast<int64_t>(strlen(text)); }

// Reads fields one after the other, the way an import walks a line.
struct FieldReader {
    const char* text;
    int64_t pos = 0;
    // Reads one field and leaves the position for the next call. outSize may be at most 256, the
    // size of the buffer behind it. The buffer is filled with '#' first, so a field without its
    // closing zero would show up in the result.
    std::string Next(int outSize = 256)
    {
        char out[256];
        memset(out, '#', sizeof out);
        ReadCsvField(text, Length(text), &pos, out, outSize);
        return out;
    }
};

// The last field has no separator after it, so the position stays on its first character and a
// further read would give "b" again. A caller cannot tell from the position that the text is used
// up.
TEST(ReadCsvField, FieldAtTheEndOfTheBufferLeavesThePosition)
{
    FieldReader reader{"a,b"};
    EXPECT_EQ(reader.Next(), "a");
    EXPECT_EQ(reader.pos, 2);
    EXPECT_EQ(reader.Next(), "b");
    EXPECT_EQ(reader.pos, 2);
}

// The position moves just past the separator: the TAB at 4 leads to 5, the comma at 11 to 12. Two
// commas in a row hold an empty field, and reading it still moves on by one.
TEST(ReadCsvField, CommaAndTabSeparateAndEmptyFieldsAreRead)
{
    FieldReader reader{"7203\tToyota,,x,"};
    EXPECT_EQ(reader.Next(), "7203");
    EXPECT_EQ(reader.pos, 5);
    EXPECT_EQ(reader.Next(), "Toyota");
    EXPECT_EQ(reader.pos, 12);
    EXPECT_EQ(reader.Next(), "");
    EXPECT_EQ(reader.pos, 13);
    EXPECT_EQ(reader.Next(), "x");
    EXPECT_EQ(reader.pos, 15);
    // After the trailing comma the position is at the end: an empty field.
    EXPECT_EQ(reader.Next(), "");
    EXPECT_EQ(reader.pos, 15);
}

// The CR at 3 ends the field but is not passed. A short line thus gives empty fields for its
// missing columns and never takes values from the next line; NextCsvLine does the moving on.
TEST(ReadCsvField, FieldStopsOnTheLineEndAndStaysThere)
{
    FieldReader reader{"a,b\r\nc"};
    EXPECT_EQ(reader.Next(), "a");
    EXPECT_EQ(reader.Next(), "b");
    EXPECT_EQ(reader.pos, 3);
    // Every further read on the CR gives an empty field.
    EXPECT_EQ(reader.Next(), "");
    EXPECT_EQ(reader.pos, 3);
    EXPECT_EQ(reader.Next(), "");
    EXPECT_EQ(reader.pos, 3);
}

TEST(ReadCsvField, LongFieldIsCutAndTheRestSkipped)
{
    FieldReader reader{"abcdefgh,next"};
    // Size 4 keeps three characters and the closing zero. The rest of the field is still passed
    // over, up to and beyond the comma at 8, so the next field begins in the right place.
    EXPECT_EQ(reader.Next(4), "abc");
    EXPECT_EQ(reader.pos, 9);
    EXPECT_EQ(reader.Next(), "next");
}

TEST(ReadCsvField, PositionAtOrPastTheEndGivesAnEmptyField)
{
    const char* text = "abc";
    char out[8];
    // Exactly at the end and well past it: the text is not touched and the position is not pulled
    // back.
    for (int64_t start : {int64_t{3}, int64_t{10}}) {
        int64_t pos = start;
        memset(out, '#', sizeof out);
        ReadCsvField(text, 3, &pos, out, sizeof out);
        EXPECT_STREQ(out, "") << start;
        EXPECT_EQ(pos, start);
    }
}

TEST(ReadCsvField, TypedReaders)
{
    // The typed readers share one position, so the order of the reads below must match the order
    // of the fields. Characters after a number, as in "-125xyz", are dropped with the rest of
    // their field.
    const char* text = "7203,  -125xyz,+42,abc, 1.5e2,-0.25,9999999999,-9999999999\r";
    int64_t len = Length(text), pos = 0;
    EXPECT_EQ(ReadCsvCode(text, len, &pos), TextToStockCode("7203"));
    EXPECT_EQ(ReadCsvInt(text, len, &pos), -125);
    EXPECT_EQ(ReadCsvInt(text, len, &pos), 42);
    EXPECT_EQ(ReadCsvInt(text, len, &pos), 0);
    EXPECT_DOUBLE_EQ(ReadCsvDouble(text, len, &pos), 150.0);
    EXPECT_DOUBLE_EQ(ReadCsvDouble(text, len, &pos), -0.25);
    // Too many digits saturate rather than wrap into the wrong sign.
    EXPECT_EQ(ReadCsvInt(text, len, &pos), INT32_MAX);
    EXPECT_EQ(ReadCsvInt(text, len, &pos), INT32_MIN);
    EXPECT_EQ(ReadCsvInt(text, len, &pos), 0);   // on the CR: empty field
}

struct IntCase {
    const char* text;
    int32_t value;
};

// Leading spaces and TABs are skipped and one sign is allowed, but it must touch the first digit,
// so "- 5" gives 0. A thousands comma ends the number: "3,000" is 3. 2147483648 is one too many
// for the type and stays at the maximum.
TEST(ParseLenient, IntegersAreReadUpToTheFirstOtherCharacter)
{
    const IntCase cases[] = {
        {"", 0},           {"abc", 0},          {"  17", 17},       {"\t-8", -8},          {"+0", 0},
        {"12.9", 12},      {"3,000", 3},        {"- 5", 0},         {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},             {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX}, {"-99999999999999999999999", INT32_MIN},
    };
    for (const IntCase& row : cases) EXPECT_EQ(ParseLenientInt(row.text), row.value) << '"' << row.text << '"';
}

TEST(ParseLenient, DoublesAreLenientToo)
{
    EXPECT_DOUBLE_EQ(ParseLenientDouble("  12.5kg"), 12.5);
    EXPECT_DOUBLE_EQ(ParseLenientDouble("-3"), -3.0);
    EXPECT_DOUBLE_EQ(ParseLenientDouble("x1"), 0.0);
    EXPECT_DOUBLE_EQ(ParseLenientDouble(""), 0.0);
}

// The expected value stands for both the result and the position afterwards.
struct LineCase {
    const char* name;
    const char* text;
    int64_t from;
    int64_t next;
};

// A line ends with a CR, and one LF directly after it belongs to it; a second LF already begins
// the next line. If nothing follows the line end there is no next line and the answer is -1.
TEST(NextCsvLine, MovesPastTheLineEnd)
{
    const LineCase cases[] = {
        {"CR LF", "ab\r\ncd", 0, 4},
        {"CR only", "ab\rcd", 0, 3},
        {"from inside the line", "ab\r\ncd", 1, 4},
        {"from the CR", "ab\r\ncd", 2, 4},
        {"empty line", "a\r\n\r\nb", 3, 5},
        {"last line ends with CR LF", "ab\r\n", 0, -1},
        {"last line ends with CR", "ab\r", 0, -1},
        {"no CR", "abc", 0, -1},
        {"LF is not a line end", "ab\ncd", 0, -1},
        {"two LFs after CR", "a\r\n\nb", 0, 3},
    };
    for (const LineCase& row : cases) {
        int64_t pos = row.from;
        EXPECT_EQ(NextCsvLine(row.text, Length(row.text), &pos), row.next) << row.name;
        // On failure the position itself becomes -1, so it must be set again before the text is
        // read further.
        EXPECT_EQ(pos, row.next) << row.name;
    }
}

TEST(NextCsvLine, WalksEveryLineOfAText)
{
    const char* text = "1001,a\r\n7203,b\r\n9984,c\r\n";
    int64_t len = Length(text), pos = 0;
    std::string codes;
    // The first line is read before any move, so the test for a next line comes last. The second
    // column is never read: NextCsvLine goes to the line end from wherever the last field left the
    // position.
    do {
        codes += StockCodeToText(ReadCsvCode(text, len, &pos));
    } while (NextCsvLine(text, len, &pos) >= 0);
    EXPECT_EQ(codes, "100172039984");
}

TEST(LineText, LfToCrAndCountLines)
{
    // An array and not a literal, because the replacement is made in place.
    char text[] = "a\nb\r\nc\n";
    LfToCr(text, Length(text));
    // Each LF becomes a CR and an existing CR stays, so a CR LF turns into two line ends and the
    // length does not change.
    EXPECT_EQ(std::string(text), "a\rb\r\rc\r");
    // The count is the number of CRs plus one: four here give 5, and an empty text still counts as
    // one line.
    EXPECT_EQ(CountLines(text, Length(text)), 5);
    EXPECT_EQ(CountLines("", 0), 1);
    EXPECT_EQ(CountLines("no line end", 11), 1);
}

// Commas at the start and the end give no empty fields, unlike ReadCsvField, where each comma
// counts.
TEST(SplitByComma, RunsOfCommasAreOneSeparator)
{
    int count = -1;
    char** fields = SplitByComma(",,7203,,1001,9984,", &count);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(fields[0], "7203");
    EXPECT_STREQ(fields[1], "1001");
    EXPECT_STREQ(fields[2], "9984");
    // The caller owns the array and its texts, and gives them back together with the count it was
    // told.
    FreeBlockArray(fields, count);

    fields = SplitByComma("single", &count);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(fields[0], "single");
    FreeBlockArray(fields, count);

    fields = SplitByComma(",,,", &count);
    // Nothing but commas gives a count of 0; the result goes back the same way as a filled one.
    EXPECT_EQ(count, 0);
    FreeBlockArray(fields, count);
}

TEST(NormalizeToAscii, KeepsLettersAndDigitsAndFoldsFullWidthOnes)
{
    char out[256];
    EXPECT_EQ(NormalizeToAscii(kFullWidthDigits, Length(kFullWidthDigits), out), 1);
    EXPECT_STREQ(out, "0123456789");
    EXPECT_EQ(NormalizeToAscii(kFullWidthCapitals, Length(kFullWidthCapitals), out), 1);
    EXPECT_STREQ(out, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(NormalizeToAscii(kFullWidthSmallLetters, Length(kFullWidthSmallLetters), out), 1);
    EXPECT_STREQ(out, "abcdefghijklmnopqrstuvwxyz");
    // Kana, full-width punctuation and ASCII punctuation are dropped.
    EXPECT_EQ(NormalizeToAscii(kFullWidthMixedCode, Length(kFullWidthMixedCode), out), 1);
    EXPECT_STREQ(out, "7203A");
    // The ASCII letters and digits keep their order and close up where a space or a sign is
    // dropped.
    const char* ascii = "a-1 B_2.c";
    EXPECT_EQ(NormalizeToAscii(ascii, Length(ascii), out), 1);
    EXPECT_STREQ(out, "a1B2c");
    // Only the given length is looked at.
    EXPECT_EQ(NormalizeToAscii(kFullWidthDigits, 6, out), 1);
    // The length is in bytes and a full-width digit takes two, so six bytes give three digits.
    EXPECT_STREQ(out, "012");
}

TEST(NormalizeToAscii, NullSourceOrDestination)
{
    char out[8];
    // A null on either side gives 0 in place of the usual 1.
    EXPECT_EQ(NormalizeToAscii(nullptr, 3, out), 0);
    EXPECT_EQ(NormalizeToAscii("abc", 3, nullptr), 0);
}

struct FindCase {
    const char* name;
    const char* needle;
    const char* buffer;
    int64_t offset;
};

// 0 stands for both "found at the start" and "not found", so a caller that must tell them apart
// needs another check. In "aaab" the attempt at 0 fails on its third character, and the search has
// to go on at 1, not behind the part that matched.
TEST(FindText, OffsetOfTheFirstMatchOrZero)
{
    const FindCase cases[] = {
        {"in the middle", "<td>", "xx<td>yy<td>", 2},
        {"ending at the end", "end", "the end", 4},
        {"at offset 0 also gives 0", "ab", "abcd", 0},
        {"absent", "zz", "abcd", 0},
        {"empty needle", "", "abcd", 0},
        {"needle as long as the buffer", "abcd", "abcd", 0},
        {"needle longer than the buffer", "abcde", "abcd", 0},
        {"partial match first", "aab", "aaab", 1},
    };
    for (const FindCase& row : cases) EXPECT_EQ(FindText(row.needle, row.buffer, Length(row.buffer)), row.offset) << row.name;
}

TEST(FindTextForward, SearchesFromThePosition)
{
    const char* text = "ab,ab,ab";
    int64_t len = Length(text), pos = 1;
    // The result says whether there was a match, and the position moves to its first character,
    // not past it. To find the next one the caller must step on itself, as the 4 below does.
    ASSERT_EQ(FindTextForward("ab", text, &pos, len), 1);
    EXPECT_EQ(pos, 3);
    pos = 4;
    // A match that ends exactly at the end of the buffer is found.
    ASSERT_EQ(FindTextForward("ab", text, &pos, len), 1);
    EXPECT_EQ(pos, 6);
    pos = 7;
    EXPECT_EQ(FindTextForward("ab", text, &pos, len), 0);
    // A failed search leaves the position alone, so the caller can try another text from the same
    // place.
    EXPECT_EQ(pos, 7);
    pos = 0;
    EXPECT_EQ(FindTextForward("ba", text, &pos, len), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(FindTextForward("", text, &pos, len), 0);
    // Only the first len bytes are searched.
    pos = 0;
    // The match would begin at 2 and need five bytes, one more than the four allowed.
    EXPECT_EQ(FindTextForward(",ab", text, &pos, 4), 0);
}

// The search begins one byte after the position, so the TAB at 0 is passed over and the one at 3
// is found, leaving the position at 4, behind it. When no TAB follows, or the length ends before
// it, the position does not move.
TEST(SkipPastTab, FindsATabAfterThePosition)
{
    const char* text = "\tab\tc";
    int64_t len = Length(text), pos = 0;
    // The byte at the position itself is not looked at.
    ASSERT_EQ(SkipPastTab(text, &pos, len), 1);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(SkipPastTab(text, &pos, len), 0);
    EXPECT_EQ(pos, 4);
    pos = 0;
    EXPECT_EQ(SkipPastTab(text, &pos, 3), 0);
    EXPECT_EQ(pos, 0);
}

}  // namespace
