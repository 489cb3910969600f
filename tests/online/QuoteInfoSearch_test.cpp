// The search of the saved quote-information pages: the keyword split and
// the codes of the page names.
#include "online/QuoteInfoSearch.h"
#include "online/QuoteInfoSearchTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kSearchWide = kTextFullWidthBlank;

// Starts from a zeroed state, so nothing can be left over from an earlier split.
std::vector<std::string> Split(const std::string& text)
{
    QInfoSearchState state{};
    snprintf(state.keywordText, sizeof state.keywordText, "%s", text.c_str());
    std::vector<std::string> out;
    // The split runs again before each step, so this loop relies on it leaving the text intact and
    // giving the same count and keywords each time.
    for (int i = 0; i < SplitSearchKeywords(&state); ++i) out.push_back(state.keywords[i]);
    return out;
}

TEST(SearchKeywords, BlanksAndFullWidthBlanksSeparateAtMostFive)
{
    const std::string toyota = "\x83\x67\x83\x88\x83\x5e", car = "\x8e\xa9\x93\xae\x8e\xd4";
    struct Case {
        std::string text;
        std::vector<std::string> keywords;
    } cases[] = {
        {kSearchWide + toyota + "  " + car + " ", {toyota, car}},
        {"a b c d e f", {"a", "b", "c", "d", "e"}},
        {"  " + kSearchWide + " ", {}},
        {"one", {"one"}},
        // A trail byte 0x81 before '@' is no full-width blank.
        {"\x8b\x81@x y", {"\x8b\x81@x", "y"}},
    };
    // The six-letter case must yield five keywords: the sixth is dropped and not joined to the
    // fifth.
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.keywords) << c.text;
}

TEST(SearchPageNames, OneToFourLeadingDigitsAreTheCode)
{
    // A short number is padded on the left, so 12 becomes 0012, and five digits are refused, not
    // cut to four. The long run of nines does not fit in 64 bits, so a conversion without a length
    // limit would overflow.
    struct Case {
        const char* name;
        bool ok;
        const char* code;
    } cases[] = {
        {"7203.html", true, "7203"}, {"12.htm", true, "0012"}, {"0000", true, "0000"},
        {"index.html", false, ""},   {"72030.html", false, ""},
        {"99999999999999999999999.html", false, ""},
    };
    for (const Case& c : cases) {
        // The code is compared only after a success; what a refused name leaves in it is not fixed
        // by this test.
        PackedStockCode code = 0;
        EXPECT_EQ(PageCodeFromName(c.name, &code), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(code, TextToStockCode(c.code)) << c.name;
        }
    }
}

}  // namespace
