// The code list import of a manual group and the clipboard text of a
// group: full-width codes read by their leading four characters, duplicates
// and the 5000 limit, a list without codes that changes nothing, and the
// four line forms within 64 KB. After each import the membership bits must
// say what the member lists say.
#include "analysis/GroupCodeList.h"

#include "GroupTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Group 30 accepts an import without further set-up. Group 40 is refused as not manual once
// SetConditions has run on it.
constexpr int kManual = 30;
constexpr int kAutomatic = 40;
// "７２０３" and "１３０１" in code page 932.
const std::string kWide7203 = "\x82\x56\x82\x51\x82\x4f\x82\x52";
// Each digit takes two bytes here, 0x82 and then 0x4F plus the digit: 1 gives 0x50 and 3 gives
// 0x52. Four characters are eight bytes, so a reader that counted bytes would stop after two
// digits.
const std::string kWide1301 = "\x82\x50\x82\x52\x82\x4f\x82\x50";

class CodeListTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        AddStock("1301", 1, "Fishery");
        AddStock("2001", 1, "Flour");
        AddStock("7203", 1, "Motors");
        parse_ = std::make_unique<CodeListParse>();
    }
    // The reference is to the fixture's one result object, so a second call overwrites what the
    // first returned. The length is passed explicitly, which lets a text end in the middle of a
    // double-byte character.
    CodeListParse& Parse(const std::string& text)
    {
        ParseCodeList(text.data(), static_cast<int64_t>(text.size()), parse_.get());
        return *parse_;
    }
    std::string Codes() const
    {
        std::string text;
        for (int k = 0; k < parse_->count; ++k) text += (k ? " " : "") + std::string(StockCodeToText(parse_->codes[k]));
        return text;
    }
    std::unique_ptr<CodeListParse> parse_;
};

TEST_F(CodeListTest, LinesGiveTheirLeadingCodeInTheFilesOrder)
{
    const struct {
        const char* what;
        std::string text;
        const char* codes;
        int skipped;
        int duplicates;
    } cases[] = {
        {"ascii lines", "7203\n1301\n", "7203 1301", 0, 0},
        {"crlf and text after the code", "7203 Motors\r\n1301,x\r\n", "7203 1301", 0, 0},
        {"a last line without a feed", "7203\n2001", "7203 2001", 0, 0},
        {"full-width digits", kWide7203 + "\n" + kWide1301 + "\n", "7203 1301", 0, 0},
        {"the same code in both widths", kWide7203 + "\n7203\n", "7203", 0, 1},
        {"full-width code with a name after it", kWide7203 + " Motors\n", "7203", 0, 0},
        {"letters in the second and fourth place", "130A\n1A0B\n", "130A 1A0B", 0, 0},
        {"too short and empty lines", "720\n\n\n7203\n", "7203", 3, 0},
        {"a blank inside the first four", "72 03\n", "", 1, 0},
        {"a letter first", "A203\n", "", 1, 0},
        {"a lone lead byte at the end", std::string("\x82"), "", 1, 0},
        {"a cut double-byte character", std::string("720\x82"), "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result object is reused over the cases, so the parser has to reset its counters.
        // Otherwise the three skipped lines of the short-line case would add to the one expected
        // in the case after it.
        Parse(c.text);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(parse_->skippedLines, c.skipped);
        EXPECT_EQ(parse_->duplicates, c.duplicates);
        EXPECT_FALSE(parse_->hitLimit);
    }
}

TEST_F(CodeListTest, TheSameCodeInFullWidthAndAsciiImportsOneMember)
{
    // 2001 is a member beforehand, so the expected "7203" shows that an import replaces the
    // members and does not add to them.
    SetMembers(kManual, {"2001"});
    ASSERT_EQ(ImportCodeListIntoGroup(kManual, Parse(kWide7203 + "\r\n7203\r\n")), CodeListImport::Imported);
    EXPECT_EQ(Members(kManual), "7203");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(CodeListTest, AFileOfFullWidthCodesAloneImportsThemAllInItsOrder)
{
    // The codes come in falling order, so an import that sorted them would give "1301 7203" and
    // fail.
    ASSERT_EQ(ImportCodeListIntoGroup(kManual, Parse(kWide7203 + "\n" + kWide1301 + "\n")), CodeListImport::Imported);
    EXPECT_EQ(Members(kManual), "7203 1301");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(CodeListTest, AListWithoutAnyCodeLeavesTheGroupAsItWas)
{
    SetMembers(kManual, {"1301", "7203"});
    // The bits are set to match the members first. An import that cleared only the list or only
    // the bits would then break the agreement checked below.
    SyncMembershipBits(kManual);
    EXPECT_EQ(ImportCodeListIntoGroup(kManual, Parse("code list\nnone here\n")), CodeListImport::NoCode);
    EXPECT_EQ(Members(kManual), "1301 7203");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(CodeListTest, AnAutomaticGroupTakesNoList)
{
    SetConditions(kAutomatic, 0xFFFF, {});
    ReextractGroup(g_groupTable, kAutomatic);
    // The members are compared with what the extraction left, not with a fixed list. The imported
    // code is a valid one, so the refusal comes from the kind of group.
    const std::string before = Members(kAutomatic);
    EXPECT_EQ(ImportCodeListIntoGroup(kAutomatic, Parse("7203\n")), CodeListImport::NotManual);
    EXPECT_EQ(Members(kAutomatic), before);
}

TEST_F(CodeListTest, TheImportStopsAtFiveThousandMembersAndKeepsWhatItRead)
{
    std::string text;
    // This writes three lines more than the limit. For k = 1234 the line is "2234", and the last
    // code taken is 5999. Of the fixture's stocks 1301 and 2001 are in the list; codes the stock
    // table does not know still count as members.
    for (int k = 0; k < kMaxGroupMembers + 3; ++k) {
        char line[16];
        snprintf(line, sizeof line, "%d%03d\n", 1 + k / 1000, k % 1000);   // 1000 .. 6002, each once
        text += line;
    }
    Parse(text);
    EXPECT_EQ(parse_->count, kMaxGroupMembers);
    EXPECT_TRUE(parse_->hitLimit);
    ASSERT_EQ(ImportCodeListIntoGroup(kManual, *parse_), CodeListImport::Imported);
    EXPECT_EQ(GroupMemberCount(Group(kManual)), kMaxGroupMembers);
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(CodeListTest, ClearingAGroupClearsItsBits)
{
    ImportCodeListIntoGroup(kManual, Parse("1301\n7203\n"));
    // Without a bit that is known to be set, the agreement after clearing would prove nothing.
    ASSERT_TRUE(HasMembershipBit(FindStockIndex(Code("7203")), kManual));
    ClearGroupMembers(kManual);
    EXPECT_EQ(Members(kManual), "");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(CodeListTest, TheClipboardTextHasFourLineFormsEachEndingInOneLineFeed)
{
    SetMembers(kManual, {"1301", "2001", "7203"});
    const std::string bullet = "\x81\x45";   // "・"
    const struct {
        bool names;
        bool bullet;
        std::string text;
    } cases[] = {
        {true, true, bullet + "1301 Fishery\n" + bullet + "2001 Flour\n" + bullet + "7203 Motors\n"},
        {false, true, bullet + "1301\n" + bullet + "2001\n" + bullet + "7203\n"},
        {true, false, "1301 Fishery\n2001 Flour\n7203 Motors\n"},
        {false, false, "1301\n2001\n7203\n"},
    };
    for (const auto& c : cases) {
        char out[512];
        const size_t length = FormatGroupClipboardText(Group(kManual), c.names, c.bullet, out, sizeof out);
        // The returned length leaves out the terminator, so the comparison also fails if the text
        // has a line feed too many or too few.
        EXPECT_EQ(std::string(out, length), c.text) << c.names << c.bullet;
    }
}

TEST_F(CodeListTest, TheClipboardTextStaysBelowSixtyFourKilobytes)
{
    StockGroup& group = Group(kManual);
    group.memberCount = kMaxGroupMembers;
    // Repeating one code makes all lines equally long, which allows the exact count below. An
    // import would have dropped these duplicates, so the members are written directly.
    for (int k = 0; k < kMaxGroupMembers; ++k) group.members[k] = Code("1301");
    // The buffer is 100 bytes larger than the clipboard limit, so that the limit and not the
    // buffer ends the text. The buffer alone would have room for 4375 lines.
    auto out = std::make_unique<char[]>(kGroupClipboardBytes + 100);
    // Each line "・1301 Fishery\n" takes 15 bytes: 4369 of them fit below 65,536.
    const size_t length = FormatGroupClipboardText(group, true, true, out.get(), kGroupClipboardBytes + 100);
    EXPECT_LT(length, kGroupClipboardBytes);
    // A remainder would mean that a line was cut: the text has to stop after a whole line. 4369
    // lines make 65,535 bytes, and the terminator takes the last byte below the limit.
    EXPECT_EQ(length % 15, 0u);
    EXPECT_EQ(length / 15, (kGroupClipboardBytes - 1) / 15);
    EXPECT_EQ(out[length], 0);
    EXPECT_EQ(out[length - 1], '\n');
}

}  // namespace
