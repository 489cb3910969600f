// The name search of the search box and the stock sheet: full-width and
// ASCII letters, digits and signs find each other.
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableTestTexts.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The local buffer sets the limit for this helper: a text passed in must fold to at most 511 bytes
// plus its terminator.
std::string Folded(const char* text)
{
    char out[512];
    // Filling with '#' first makes a missing terminator visible: the returned string would run on
    // into the '#' bytes and fail the comparison, where a zeroed buffer would hide it.
    memset(out, '#', sizeof out);
    FoldFullWidthText(text, out);
    return out;
}

TEST(FoldFullWidthText, EveryFullWidthPrintableBecomesItsAsciiCharacter)
{
    std::string expected;
    // The range holds 94 characters; leaving out the two quotes gives 92, in the same order as the
    // full-width text.
    for (char c = '!'; c <= '~'; ++c)
        if (c != '"' && c != '\'') expected += c;
    EXPECT_EQ(Folded(kFullWidthPrintableExceptQuotes), expected);

    // The full-width quotation marks, in Windows' code page 932 form.
    const char quotes[] = {static_cast<char>(0xFA), 0x57, 'x', static_cast<char>(0xFA), 0x56, 0};
    // Five bytes become three characters. The plain x between the two-byte quotes shows that
    // reading resumes at the right byte after each of them.
    EXPECT_EQ(Folded(quotes), "\"x'");
}

TEST(FoldFullWidthText, OtherCharactersAreCopiedUnchanged)
{
    for (const char* text : {kToyotaName, kSonyName, kKanaBeforeBacktick, "plain ASCII 123", ""})
        EXPECT_EQ(Folded(text), std::string(text));
    // In contrast to the texts above, this name does change, and must end up byte for byte the
    // same as the ASCII spelling.
    EXPECT_EQ(Folded(kNameFullWidthAbc), std::string(kNameAsciiAbc));
}

TEST(TextContainsFolded, FullWidthAndAsciiFindEachOther)
{
    EXPECT_EQ(TextContainsFolded(kNameAsciiAbc, kSearchFullWidthAbc), 1);
    EXPECT_EQ(TextContainsFolded(kNameFullWidthAbc, "ABC"), 1);
    EXPECT_EQ(TextContainsFolded(kNameFullWidthAbc, kSearchFullWidthAbc), 1);
    EXPECT_EQ(TextContainsFolded(kNameAsciiHd, kSearchFullWidthAmpersandHd), 1);
    EXPECT_EQ(TextContainsFolded(kNameAsciiHd, "&"), 1);
    EXPECT_EQ(TextContainsFolded(kSonyName, kSearchGroup), 1);
    // A plain byte comparison: letters keep their case.
    EXPECT_EQ(TextContainsFolded(kNameAsciiAbc, kSearchFullWidthAbcSmall), 0);
    EXPECT_EQ(TextContainsFolded(kNameAsciiAbc, "abc"), 0);
    EXPECT_EQ(TextContainsFolded(kToyotaName, kSearchFullWidthAbc), 0);
    // A kana's trail byte is not the start of a full-width letter.
    EXPECT_EQ(TextContainsFolded(kKanaBeforeBacktick, kSearchFullWidthAbc), 0);
    EXPECT_EQ(TextContainsFolded(kKanaBeforeBacktick, "A"), 0);
}

TEST(TextContainsFolded, NullOrEmptyHaystackNeverMatches)
{
    EXPECT_EQ(TextContainsFolded(nullptr, "A"), 0);
    EXPECT_EQ(TextContainsFolded("A", nullptr), 0);
    EXPECT_EQ(TextContainsFolded("", "A"), 0);
    // strstr finds an empty text inside an empty one, so a search built on it has to turn an empty
    // haystack away beforehand to give 0 here.
    EXPECT_EQ(TextContainsFolded("", ""), 0);
}

class NameSearchTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The order of these calls fixes the table indices that the tests below expect: "1001" is
        // at 0, "6758" at 3 and "7267" at 5. A stock inserted in between would shift them.
        Add("1001", "Nikkei 225", "nikkei", "N225");
        Add("2670", kNameAsciiAbc, "", "");
        Add("3382", kNameAsciiHd, "", "");
        Add("6758", kSonyName, "SONY G", "Sony");
        Add("7203", kToyotaName, kToyotaReading, kToyotaShortName);
        Add("7267", "Honda", "HONDA", "HONDA");
    }
    void Add(const char* code, const char* name, const char* reading, const char* shortName)
    {
        // The one increment both picks the first free record and brings it into the searched
        // range.
        StockInfoRecord& info = g_stockTable->records[g_stockTable->count++].info;
        info.code = TextToStockCode(code);
        snprintf(info.name, sizeof info.name, "%s", name);
        snprintf(info.reading, sizeof info.reading, "%s", reading);
        snprintf(info.shortName, sizeof info.shortName, "%s", shortName);
    }
};

TEST_F(NameSearchTest, CountsEachMatchingStockOnce)
{
    // Name, reading and short name all hold it: one stock.
    EXPECT_EQ(CountNameMatches(kSearchToyota), 1);
    EXPECT_EQ(CountNameMatches(kSearchFullWidthAbc), 1);
    EXPECT_EQ(CountNameMatches("ABC"), 1);
    EXPECT_EQ(CountNameMatches(kSearchFullWidthHd), 1);
    // Case decides here: "SONY G" and "HONDA" hold the capitals, while the names "Honda" and
    // "Sony" do not.
    EXPECT_EQ(CountNameMatches("ON"), 2);    // readings of Sony and Honda
    EXPECT_EQ(CountNameMatches("N"), 3);     // short name, reading, reading and short name
    EXPECT_EQ(CountNameMatches("225"), 1);
    EXPECT_EQ(CountNameMatches("zzz"), 0);
}

TEST_F(NameSearchTest, FindNextMatchWalksForward)
{
    // The start index is itself searched, which is why 0 gives 0 here and 5 gives 5 below. To walk
    // on, a caller passes the last match plus one.
    EXPECT_EQ(FindNextNameMatch(0, "N"), 0);
    EXPECT_EQ(FindNextNameMatch(1, "N"), 3);
    EXPECT_EQ(FindNextNameMatch(4, "N"), 5);
    EXPECT_EQ(FindNextNameMatch(5, "N"), 5);
    // Six records are in use, so 6 is the first index past the end; it and the far larger 100 both
    // give -1.
    EXPECT_EQ(FindNextNameMatch(6, "N"), -1);
    EXPECT_EQ(FindNextNameMatch(100, "N"), -1);
    EXPECT_EQ(FindNextNameMatch(0, kSearchFullWidthHd), 2);
    // The only match is at index 2, behind the start: the search does not wrap round to the
    // beginning.
    EXPECT_EQ(FindNextNameMatch(3, kSearchFullWidthHd), -1);
    EXPECT_EQ(FindNextNameMatch(0, "zzz"), -1);
}

TEST_F(NameSearchTest, RecordsPastTheCountAreNotSearched)
{
    // Indices 0 to 5 are filled by SetUp, so 6 is the first free record. It gets a name while the
    // count stays at 6.
    StockInfoRecord& unused = g_stockTable->records[6].info;
    snprintf(unused.name, sizeof unused.name, "Ghost");
    EXPECT_EQ(CountNameMatches("Ghost"), 0);
    EXPECT_EQ(FindNextNameMatch(0, "Ghost"), -1);
}

}  // namespace
