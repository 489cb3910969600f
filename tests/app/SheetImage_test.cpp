// The sheet file: the current form byte for byte, the two older forms,
// the checks a file passes in scratch before it replaces a sheet, and the
// default widths file.
#include "app/SheetImage.h"
#include "observers/UiEventLog.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include "platform/Ui.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds sheet images to ParseSheetImage and LoadSheetFile and checks what arrives in the sheet.
// OldForm lays out the two older forms by hand, while CurrentForm copies a StockSheet's memory,
// which is what the current file holds. Row heights and widths the grid cannot use are replaced,
// an older form is converted and marked modified, and an image with an impossible field is refused
// with the target left alone. The widths file is stricter: one bad width there refuses it as a
// whole.
constexpr int32_t kMeasuredRowHeight = 17;

// Copying with memcpy lets the offset be unaligned for T. Nothing checks the range, so the value
// must lie within the vector.
template <typename T> void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    memcpy(bytes.data() + offset, &value, sizeof value);
}

// An older file of the given size with its numeric codes.
std::vector<uint8_t> OldForm(int64_t size, const std::vector<int16_t>& codes)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    // The 4000 form has fewer flag bytes ahead of its codes, so its codes start earlier.
    const size_t slots = size == kSheetFile4000Bytes ? kSheetOldRowSlots : kSheetRowSlots;
    Put<int32_t>(bytes, offsetof(StockSheet, rowHeight), 20);
    for (size_t c = 0; c < kSheetWidthSlots; ++c) Put<int32_t>(bytes, offsetof(StockSheet, columnWidths) + 4 * c, 70);
    Put<int32_t>(bytes, offsetof(StockSheet, rowCount), static_cast<int32_t>(codes.size()));
    // The head is followed by one flag byte per slot and then the 16-bit codes, so code i lies 2 *
    // i bytes past the flags.
    for (size_t i = 0; i < codes.size(); ++i) Put<int16_t>(bytes, kSheetHeadBytes + slots + 2 * i, codes[i]);
    bytes[kSheetHeadBytes + 1] = 1;   // the second row selected
    return bytes;
}

std::unique_ptr<StockSheet> NewSheet()
{
    auto sheet = std::make_unique<StockSheet>();
    InitSheetBlock(sheet.get());
    return sheet;
}

// Takes the block as it lies in memory, editing state and path included, so a test can put into a
// file what loading has to reset.
std::vector<uint8_t> CurrentForm(const StockSheet& sheet)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&sheet);
    return std::vector<uint8_t>(bytes, bytes + sizeof sheet);
}

TEST(SheetImage, AFreshBlockHasWidths64AndNoAnchor)
{
    auto sheet = NewSheet();
    EXPECT_EQ(sheet->anchorRow, -1);
    EXPECT_EQ(sheet->columnWidths[0], 64);
    EXPECT_EQ(sheet->columnWidths[63], 64);
    // Of the 64 width slots, 35 count towards the scroll width.
    EXPECT_EQ(sheet->scrollWidth, 35 * 64);
}

TEST(SheetImage, OlderFormsAreWidenedAndMarkedModified)
{
    struct Case {
        int64_t size;
        std::vector<int16_t> codes;
        std::vector<PackedStockCode> expected;
    };
    // Numbers become four-character codes padded with zeros, so 99 turns into 0099.
    const Case cases[] = {
        {kSheetFile5000Bytes, {1301, 7203}, {Code("1301"), Code("7203")}},
        {kSheetFile4000Bytes, {1301, 7203, 99}, {Code("1301"), Code("7203"), Code("0099")}},
        // A negative number makes no code: AFieldNoSheetHoldsMakesTheImageDamaged.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto out = NewSheet();
        const std::vector<uint8_t> bytes = OldForm(c.size, c.codes);
        ASSERT_EQ(ParseSheetImage(bytes.data(), c.size, kMeasuredRowHeight, out.get()), SheetImageCheck::Converted);
        ASSERT_EQ(out->rowCount, static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out->codes[i], c.expected[i]) << i;
        EXPECT_EQ(out->modified, 1);
        EXPECT_EQ(out->selected[1], 1);
        EXPECT_EQ(out->rowHeight, 20);
        EXPECT_EQ(out->columnWidths[5], 70);
        EXPECT_EQ(out->anchorRow, -1);
    }
}

TEST(SheetImage, RowCountsOutsideTheFormsRoomAreRefusedWithoutTouchingTheBlock)
{
    struct Case {
        int64_t size;
        int32_t rowCount;
        SheetImageCheck expected;
    };
    // The current and the 5000 form take up to 4999 rows, the 4000 form a full 4000. The codes
    // here are all 0 and pass; a 0 that follows packed codes does not, as kBadSheetFields shows.
    const Case cases[] = {
        {kSheetFileBytes, 4999, SheetImageCheck::Current},     {kSheetFileBytes, 5000, SheetImageCheck::Damaged},
        {kSheetFileBytes, -1, SheetImageCheck::Damaged},       {kSheetFile5000Bytes, 4999, SheetImageCheck::Converted},
        {kSheetFile5000Bytes, 5000, SheetImageCheck::Damaged}, {kSheetFile4000Bytes, 4000, SheetImageCheck::Converted},
        {kSheetFile4000Bytes, 4001, SheetImageCheck::Damaged}, {kSheetFileBytes - 1, 1, SheetImageCheck::UnknownSize},
        {0, 0, SheetImageCheck::UnknownSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.rowCount << " rows");
        // At least 600 bytes are allocated so that Put can reach rowCount even when the size is 0.
        // The parser is told c.size, not the vector's size.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(c.size, 600)), 0);
        Put<int32_t>(bytes, offsetof(StockSheet, rowCount), c.rowCount);
        auto out = NewSheet();
        out->codes[0] = Code("9999");
        const SheetImageCheck check = ParseSheetImage(bytes.data(), c.size, kMeasuredRowHeight, out.get());
        EXPECT_EQ(check, c.expected);
        if (check == SheetImageCheck::Damaged || check == SheetImageCheck::UnknownSize) {
            EXPECT_EQ(out->codes[0], Code("9999")) << "the block was written";
        } else {
            EXPECT_EQ(out->rowCount, c.rowCount);
        }
    }
}

TEST(SheetImage, RowHeightsAndWidthsTheGridCannotUseAreReplaced)
{
    struct Case {
        int32_t rowHeight, expectedRowHeight, width, expectedWidth;
    };
    // Row heights from 1 to 1000 are kept, and others give way to the measured 17. Widths from 10
    // to 256 are kept, and others become 64. The cases stand at these ends and just outside them.
    const Case cases[] = {
        {0, kMeasuredRowHeight, 9, 64},      {-5, kMeasuredRowHeight, 257, 64}, {1, 1, 10, 10},
        {1000, 1000, 256, 256},              {1001, kMeasuredRowHeight, -1, 64}, {INT32_MIN, kMeasuredRowHeight, INT32_MAX, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowHeight);
        auto sheet = NewSheet();
        sheet->rowHeight = c.rowHeight;
        sheet->columnWidths[3] = c.width;
        sheet->columnWidths[40] = c.width;
        // The last byte is left as the terminator, since a path filled to its end makes the image
        // damaged.
        memset(sheet->path, 'x', sizeof sheet->path - 1);
        // A window handle and an open edit mean nothing once read back from a file, so these
        // fields and the anchor must come out reset.
        sheet->editWindow = 0x1234;
        sheet->editShown = 1;
        sheet->anchorRow = 7;
        auto out = NewSheet();
        std::vector<uint8_t> bytes = CurrentForm(*sheet);
        ASSERT_EQ(ParseSheetImage(bytes.data(), kSheetFileBytes, kMeasuredRowHeight, out.get()), SheetImageCheck::Current);
        EXPECT_EQ(out->rowHeight, c.expectedRowHeight);
        EXPECT_EQ(out->columnWidths[3], c.expectedWidth);
        EXPECT_EQ(out->columnWidths[40], c.expectedWidth);
        // Slot 40 is corrected like slot 3 but does not count here. For a width of 256 the sum is
        // 34 * 64 + 256 = 2432.
        EXPECT_EQ(out->scrollWidth, 34 * 64 + c.expectedWidth);
        EXPECT_EQ(out->path[kSheetPathBytes - 1], 0);
        EXPECT_EQ(out->editWindow, 0u);
        EXPECT_EQ(out->editShown, 0);
        EXPECT_EQ(out->anchorRow, -1);
    }
}

TEST(SheetImage, FlagsBeyondTheRowsAreCleared)
{
    auto sheet = NewSheet();
    sheet->rowCount = 2;
    sheet->codes[0] = Code("1301");
    sheet->codes[1] = Code("7203");
    // With two rows, the code and flags from row 2 on are leftovers. They do not make the file
    // damaged, but they must be zero after loading.
    sheet->codes[2] = Code("6758");
    sheet->selected[1] = 1;
    sheet->selected[2] = 1;
    sheet->selected[4999] = 1;
    auto out = NewSheet();
    std::vector<uint8_t> bytes = CurrentForm(*sheet);
    ASSERT_EQ(ParseSheetImage(bytes.data(), kSheetFileBytes, kMeasuredRowHeight, out.get()), SheetImageCheck::Current);
    EXPECT_EQ(out->selected[1], 1);
    EXPECT_EQ(out->selected[2], 0);
    EXPECT_EQ(out->selected[4999], 0);
    EXPECT_EQ(out->codes[2], 0u);
}

TEST(SheetImage, DefaultWidthsAreUsedOnlyAtExactly256BytesOfWidthsTheGridTakes)
{
    int32_t file[kSheetWidthSlots];
    for (int c = 0; c < kSheetWidthSlots; ++c) file[c] = 100 + c;
    // 10 and 256 are the ends of the accepted range and must pass unchanged.
    file[2] = 10;
    file[3] = 256;
    // The buffer is longer than the sizes tried, so the parser can be told 257 without reading
    // past its end.
    std::vector<uint8_t> longer(300, 0);
    memcpy(longer.data(), file, sizeof file);
    struct Case {
        int64_t size;
        int32_t width5;
        DefaultWidthsCheck check;
    };
    for (const Case& c : {Case{256, 105, DefaultWidthsCheck::Valid}, Case{255, 105, DefaultWidthsCheck::WrongSize},
                          Case{257, 105, DefaultWidthsCheck::WrongSize}, Case{0, 105, DefaultWidthsCheck::WrongSize},
                          Case{256, 9, DefaultWidthsCheck::Damaged}, Case{256, 257, DefaultWidthsCheck::Damaged},
                          Case{256, -64, DefaultWidthsCheck::Damaged}}) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, width " << c.width5);
        // The buffer is shared by the rounds, so slot 5 is set afresh in each; 105 is its
        // undamaged value.
        Put<int32_t>(longer, 5 * 4, c.width5);
        EXPECT_EQ(CheckDefaultWidths(longer.data(), c.size), c.check);
        int32_t widths[kSheetWidthSlots];
        // A refusal must leave the caller's widths as a whole: a bad slot 5 also keeps slot 0 from
        // becoming 100.
        for (int32_t& w : widths) w = 64;
        const bool used = c.check == DefaultWidthsCheck::Valid;
        EXPECT_EQ(ParseDefaultWidths(longer.data(), c.size, widths), used);
        EXPECT_EQ(widths[0], used ? 100 : 64);
        EXPECT_EQ(widths[2], used ? 10 : 64);
        EXPECT_EQ(widths[3], used ? 256 : 64);
        EXPECT_EQ(widths[63], used ? 163 : 64);
    }
}

// One field of a sheet as no program writes it.
struct BadSheetField {
    const char* what;
    void (*spoil)(StockSheet*);
};

// The spoiled flags and codes lie within the three rows of ThreeRows; beyond rowCount they would
// be cleared instead of refused. The code 0 is damage because packed codes stand before it.
const BadSheetField kBadSheetFields[] = {
    {"modified 2", [](StockSheet* s) { s->modified = 2; }},
    {"has path -1", [](StockSheet* s) { s->hasPath = -1; }},
    {"unterminated path", [](StockSheet* s) { memset(s->path, 'p', sizeof s->path); }},
    {"row flag 5", [](StockSheet* s) { s->selected[1] = 5; }},
    {"code 0 after a packed one", [](StockSheet* s) { s->codes[2] = 0; }},
    {"code of a lower-case letter", [](StockSheet* s) { s->codes[1] = PackCode('7', '2', '0', 'x'); }},
    {"code above ZZZZ", [](StockSheet* s) { s->codes[0] = 0x7F7F7F7F; }},
};

// The codes are valid, so a refusal can be put down to the one field a test spoils afterwards.
std::unique_ptr<StockSheet> ThreeRows()
{
    auto sheet = NewSheet();
    sheet->rowCount = 3;
    sheet->codes[0] = Code("1301");
    sheet->codes[1] = Code("7203");
    sheet->codes[2] = Code("6758");
    return sheet;
}

TEST(SheetImage, AFieldNoSheetHoldsMakesTheImageDamaged)
{
    for (const BadSheetField& field : kBadSheetFields) {
        auto sheet = ThreeRows();
        field.spoil(sheet.get());
        const std::vector<uint8_t> bytes = CurrentForm(*sheet);
        auto out = NewSheet();
        out->codes[0] = Code("9999");
        EXPECT_EQ(ParseSheetImage(bytes.data(), kSheetFileBytes, kMeasuredRowHeight, out.get()), SheetImageCheck::Damaged)
            << field.what;
        EXPECT_EQ(out->codes[0], Code("9999")) << field.what;
    }
    // The first number converts and the second does not, so one bad row is enough to refuse an
    // older file.
    std::vector<uint8_t> oldBad = OldForm(kSheetFile4000Bytes, {1301, -5});
    auto out = NewSheet();
    EXPECT_EQ(ParseSheetImage(oldBad.data(), kSheetFile4000Bytes, kMeasuredRowHeight, out.get()), SheetImageCheck::Damaged)
        << "an old number that makes no code";
}

TEST(SheetImage, FileNamePartSkipsTrailBytesThatLookLikeBackslashes)
{
    // Taking the last backslash byte would give ".bst" for the double-byte path and cut its
    // character in half, so the search has to step over whole characters.
    EXPECT_STREQ(SheetFileNamePart("C:\\data\\a.bst"), "a.bst");
    EXPECT_STREQ(SheetFileNamePart("a.bst"), "a.bst");
    // "表" is 0x95 0x5C in code page 932.
    EXPECT_STREQ(SheetFileNamePart("C:\\x\\\x95\x5C.bst"), "\x95\x5C.bst");
}

class SheetFileTest : public DataFolderTest {};

TEST_F(SheetFileTest, AnOlderFileLoadsModifiedAndSavesInTheCurrentForm)
{
    const std::vector<uint8_t> old = OldForm(kSheetFile5000Bytes, {1301, 7203});
    WriteBytes("old.bst", old);
    auto sheet = NewSheet();
    EXPECT_TRUE(IsSheetFile("old.bst"));
    ASSERT_EQ(LoadSheetFile("old.bst", kMeasuredRowHeight, sheet.get()), SheetLoadOutcome::Converted);
    EXPECT_EQ(sheet->rowCount, 2);
    EXPECT_EQ(sheet->codes[1], Code("7203"));
    EXPECT_EQ(sheet->modified, 1);
    EXPECT_EQ(sheet->hasPath, 1);
    EXPECT_STREQ(sheet->path, "old.bst");
    // The block goes to disk with modified still 1, so the 0 after the second load is set by the
    // loader and not read from the file.
    ASSERT_EQ(WriteWholeFile("new.bst", sheet.get(), sizeof *sheet), 0);
    EXPECT_EQ(ReadBytes("new.bst").size(), static_cast<size_t>(kSheetFileBytes));
    auto again = NewSheet();
    ASSERT_EQ(LoadSheetFile("new.bst", kMeasuredRowHeight, again.get()), SheetLoadOutcome::Loaded);
    EXPECT_EQ(again->modified, 0);
    EXPECT_EQ(memcmp(again->codes, sheet->codes, sizeof sheet->codes), 0);
}

TEST_F(SheetFileTest, FailedLoadsLeaveTheSheetAsItWas)
{
    std::vector<uint8_t> damaged(static_cast<size_t>(kSheetFileBytes), 0);
    Put<int32_t>(damaged, offsetof(StockSheet, rowCount), 6000);
    WriteBytes("damaged.bst", damaged);
    WriteBytes("short.bst", std::vector<uint8_t>(100, 1));
    struct Case {
        const char* path;
        SheetLoadOutcome expected;
    };
    std::mt19937 random(4);
    std::vector<uint8_t> noise(static_cast<size_t>(kSheetFileBytes));
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    // A row count within range gets the noise past that check, so its other fields have to cause
    // the refusal.
    Put<int32_t>(noise, offsetof(StockSheet, rowCount), 30);
    WriteBytes("random.bst", noise);
    auto badRow = ThreeRows();
    badRow->codes[1] = 0;
    WriteBytes("badrow.bst", CurrentForm(*badRow));
    // A missing file and one of unknown size both give TooOld, while a file of the right size with
    // bad content gives Damaged.
    for (const Case& c : {Case{"damaged.bst", SheetLoadOutcome::Damaged}, Case{"short.bst", SheetLoadOutcome::TooOld},
                          Case{"missing.bst", SheetLoadOutcome::TooOld}, Case{"random.bst", SheetLoadOutcome::Damaged},
                          Case{"badrow.bst", SheetLoadOutcome::Damaged}}) {
        SCOPED_TRACE(c.path);
        auto sheet = NewSheet();
        // Stands for a sheet in use: a failed load must keep its row and must not give it the
        // file's path.
        sheet->rowCount = 1;
        sheet->codes[0] = Code("1301");
        EXPECT_EQ(LoadSheetFile(c.path, kMeasuredRowHeight, sheet.get()), c.expected);
        EXPECT_EQ(sheet->rowCount, 1);
        EXPECT_EQ(sheet->hasPath, 0);
        EXPECT_EQ(sheet->codes[0], Code("1301"));
    }
    EXPECT_EQ(ReadBytes("random.bst"), noise) << "a file the user chose stays where it is";
}

TEST_F(SheetFileTest, AReadErrorLeavesTheSheetAsItWas)
{
    auto written = NewSheet();
    // The file is good and holds three rows, so the 0 rows at the end show that nothing came
    // through the failed read.
    written->rowCount = 3;
    WriteBytes("a.bst", written.get(), sizeof *written);
    FileFaultPlan plan;
    plan.operation = FileOperation::Read;
    plan.error = 23;
    ArmFileFault(&plan);
    auto sheet = NewSheet();
    EXPECT_EQ(LoadSheetFile("a.bst", kMeasuredRowHeight, sheet.get()), SheetLoadOutcome::ReadError);
    DisarmFileFault();
    EXPECT_EQ(sheet->rowCount, 0);
}

TEST_F(SheetFileTest, DefaultWidthsRoundTripThroughTheirFile)
{
    int32_t widths[kSheetWidthSlots];
    // Widths from 10 to 73 lie within the accepted range of 10 to 256.
    for (int c = 0; c < kSheetWidthSlots; ++c) widths[c] = 10 + c;
    ASSERT_EQ(WriteDefaultWidths(widths), 0);
    EXPECT_EQ(ReadBytes(kSheetWidthsFile).size(), 256u);
    int32_t read[kSheetWidthSlots] = {};
    ASSERT_TRUE(ReadDefaultWidths(read));
    EXPECT_EQ(memcmp(read, widths, sizeof widths), 0);
    // A wrong size and bad widths are treated differently: this file stays in place, while one of
    // 256 bytes with bad widths is set aside.
    WriteBytes(kSheetWidthsFile, std::vector<uint8_t>(300, 20));
    EXPECT_FALSE(ReadDefaultWidths(read)) << "a longer file is not used";
    EXPECT_EQ(ReadBytes(kSheetWidthsFile).size(), 300u) << "and left as it is";
}

TEST_F(SheetFileTest, DamagedDefaultWidthsAreSetAsideAndToldOnce)
{
    std::mt19937 random(6);
    // At exactly the right size the noise passes the size check and is refused for its widths.
    std::vector<uint8_t> noise(static_cast<size_t>(kSheetWidthsFileBytes));
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    WriteBytes(kSheetWidthsFile, noise);
    ResetUiEventLog();
    int32_t read[kSheetWidthSlots];
    // The new-sheet width is filled in first, because the refused read must leave the array as it
    // is.
    for (int32_t& width : read) width = 64;
    EXPECT_FALSE(ReadDefaultWidths(read));
    for (int32_t width : read) EXPECT_EQ(width, 64);
    EXPECT_FALSE(Exists(kSheetWidthsFile));
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("bs_cellw_damaged_"), std::string::npos);
    bool kept = false;
    // The test knows just the start of the new name, so it searches the folder for a file with
    // that prefix and the same bytes.
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        kept = kept || (entry.path().filename().string().rfind("bs_cellw_damaged_", 0) == 0 &&
                        ReadBytes(entry.path().filename().string()) == noise);
    EXPECT_TRUE(kept) << "set aside as it was";
    // The damaged file has been moved away, so this read finds none and has nothing to report.
    EXPECT_FALSE(ReadDefaultWidths(read));
    EXPECT_EQ(g_uiEventLog.messages, 1) << "the next sheet says nothing again";
}

}  // namespace
