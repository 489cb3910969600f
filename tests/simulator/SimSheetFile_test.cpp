// The result-sheet file: saved and read back at 0, 1 and 10,000 trades,
// the older "nsTc" form converted from a hand-built image, and every kind
// of bad file refused with its message while nothing the caller holds, and
// no file on disk, changes.
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetFileTexts.h"
#include "simulator/EngineFixture.h"

#include "analysis/Groups.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr PackedStockCode kToyota = PackCode('7', '2', '0', '3');

// Builds a trade that passes the checks on reading. Days stay within 1 to 28 so that each month
// has them, and codes within 1000 to 9999. For i = 30 the entry date is 3 July 2020: 30 % 12 = 6
// gives month 7 and 30 % 28 = 2 gives day 3.
TradeRecord MakeTrade(int i)
{
    TradeRecord trade = {};
    trade.side = static_cast<uint8_t>(i % 2);
    trade.entryDate = PackDate(2020, 1 + i % 12, 1 + i % 28);
    trade.entryPrice = 1000 + i;
    trade.shares = 100;
    trade.exitDate = PackDate(2021, 1 + i % 12, 1 + i % 28);
    trade.exitPrice = 1100 + i;
    trade.daysHeld = 10 + i % 50;
    trade.profit = 10000;
    trade.exitReason = kExitCloseAfterDays;
    // The values differ by trade and by column, so a shifted row or column shows up in a
    // comparison. Trade 3 holds 3.5 in column 2.
    for (int v = 0; v < kValueColumns; ++v) trade.conditionValues[v] = i * 0.5 + v;
    trade.code = NumberToStockCode(static_cast<uint32_t>(1000 + i % 9000));
    return trade;
}

// Gives a valid sheet with a few fields that the tests look for after reading. The count must not
// exceed kMaxSheetTrades, the room of the trades array.
SheetBuffer SheetWithTrades(int count)
{
    SheetBuffer sheet = NewSheet();
    // The defaults must come first, as the lines below overwrite some of them.
    InitSimSheet(sheet.get(), 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "scenario");
    snprintf(sheet->conditionColumnNames[0], kValueColumnNameBytes, "RSI");
    sheet->statistics.totalProfit = 12345.0;
    for (int i = 0; i < count; ++i) sheet->trades[i] = MakeTrade(i);
    sheet->tradeCount = count;
    return sheet;
}

// The file form is the sheet's own memory, cut off after the last used trade. Tests can thus build
// a file image without the save function and spoil it at offsets taken from the struct.
std::vector<uint8_t> ImageOf(const SimSheet& sheet)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&sheet);
    return std::vector<uint8_t>(bytes, bytes + SimSheetFileBytes(sheet.tradeCount));
}

// Overwrites bytes of an image at an offset. The type of the value decides how many bytes change,
// so callers write int16_t{...} or int32_t{...} to match the field. memcpy is used because the
// offset need not be aligned for the type.
template <typename T> void Put(std::vector<uint8_t>& image, size_t at, T value)
{
    memcpy(image.data() + at, &value, sizeof value);
}

SimSheetRead Parse(const std::vector<uint8_t>& image, SimSheet* out)
{
    // The output is cleared first, so nothing from an earlier call on the same buffer can pass for
    // a value just read.
    memset(out, 0, sizeof *out);
    return ParseSimSheetImage(image.data(), static_cast<int64_t>(image.size()), out);
}

// The base class gives these tests the folder and the byte helpers, because they read and write
// real files. No further set-up is needed.
class SimSheetFileTest : public DataFolderTest {};

TEST_F(SimSheetFileTest, SavedSheetsReadBackWithEveryTradeAtTheirSize)
{
    for (int count : {0, 1, kMaxSheetTrades}) {
        SCOPED_TRACE(count);
        SheetBuffer sheet = SheetWithTrades(count);
        ASSERT_EQ(WriteSimSheetFile("r.tsx", *sheet), 0);
        // A fixed part of 187624 bytes is followed by 240 for each trade: one trade gives 187864
        // and 10,000 give 2,587,624. A change in the layout of SimSheet shows up here.
        EXPECT_EQ(static_cast<int64_t>(ReadBytes("r.tsx").size()), 187624 + 240 * static_cast<int64_t>(count));
        SheetBuffer back = NewSheet();
        ASSERT_EQ(ReadSimSheetFile("r.tsx", back.get()), SimSheetRead::Loaded);
        ASSERT_EQ(back->tradeCount, count);
        EXPECT_EQ(0, memcmp(back->trades, sheet->trades, sizeof(TradeRecord) * count));
        EXPECT_STREQ(back->scenario.name, "scenario");
        EXPECT_STREQ(back->conditionColumnNames[0], "RSI");
        EXPECT_EQ(back->statistics.totalProfit, 12345.0);
        EXPECT_EQ(0, memcmp(back->realSim, sheet->realSim, sizeof sheet->realSim));
        EXPECT_EQ(back->modified, 0);
    }
}

// A partial result says so in the title and keeps its mark in the file;
// a whole one, and an older file's zeros, carry no mark.
TEST_F(SimSheetFileTest, APartialResultSaysWhyAndUpToWhichStock)
{
    struct Case {
        int32_t reason;
        PackedStockCode last;
        // Compared with the whole text, and an empty one also means that the title carries no
        // note.
        const char* reasonText;   // "" for a whole run
    };
    char cancelled[64], limit[64];
    snprintf(cancelled, sizeof cancelled, kTextPartialCancelled, "7203");
    snprintf(limit, sizeof limit, kTextPartialTradeLimit, "7203");
    // The last row is a run cancelled before any stock was finished. With code 0 there is nothing
    // to name, so it has a text of its own.
    const Case cases[] = {
        {kSheetWhole, 0, ""},
        {kSheetPartialCancelled, kToyota, cancelled},
        {kSheetPartialTradeLimit, kToyota, limit},
        {kSheetPartialCancelled, 0, kTextPartialNoStock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SheetBuffer sheet = SheetWithTrades(3);
        sheet->partialReason = c.reason;
        sheet->partialLastCode = c.last;
        char reason[128], title[600], expected[700];
        FormatSheetPartialReason(*sheet, reason, sizeof reason);
        EXPECT_STREQ(reason, c.reasonText);
        if (c.last != 0) { EXPECT_NE(strstr(reason, "7203"), nullptr); }
        // The full path goes in, but the title must show the bare file name, as the expected text
        // built below does.
        FormatSimSheetTitle(*sheet, kTextSheetTitleWithFile, "C:\\data\\r.tsx", title, sizeof title);
        char plain[300], note[300] = "";
        snprintf(plain, sizeof plain, kTextSheetTitleWithFile, "r.tsx");
        if (c.reasonText[0]) snprintf(note, sizeof note, kTextPartialNote, c.reasonText);
        // The gap belongs to the note: without a note it is left out as well, so a whole result
        // has no trailing space in its title.
        snprintf(expected, sizeof expected, "%s%s%s", plain, note[0] ? kTextTitleGap : "", note);
        EXPECT_STREQ(title, expected);
        ASSERT_EQ(WriteSimSheetFile("p.tsx", *sheet), 0);
        SheetBuffer back = NewSheet();
        ASSERT_EQ(ReadSimSheetFile("p.tsx", back.get()), SimSheetRead::Loaded);
        EXPECT_EQ(back->partialReason, c.reason);
        EXPECT_EQ(back->partialLastCode, c.last);
    }
}

TEST_F(SimSheetFileTest, LargestFileOpensAndOneByteMoreIsDamaged)
{
    SheetBuffer sheet = SheetWithTrades(kMaxSheetTrades);
    std::vector<uint8_t> image = ImageOf(*sheet);
    ASSERT_EQ(image.size(), 2587624u);
    WriteBytes("max.tsx", image);
    SheetBuffer back = NewSheet();
    EXPECT_EQ(ReadSimSheetFile("max.tsx", back.get()), SimSheetRead::Loaded);
    // The image was already at the largest size a sheet can have, so a single extra byte is enough
    // to refuse it.
    image.push_back(0);
    WriteBytes("over.tsx", image);
    EXPECT_EQ(ReadSimSheetFile("over.tsx", back.get()), SimSheetRead::Damaged);
    EXPECT_STREQ(SimSheetReadMessage(SimSheetRead::Damaged), kTextSheetDamaged);
}

TEST_F(SimSheetFileTest, MagicsDecideTheMessage)
{
    struct Case {
        uint32_t magic;
        SimSheetRead read;
    } cases[] = {
        {kSimSheetMagic, SimSheetRead::Loaded},
        {kOldestSimSheetMagic, SimSheetRead::TooOld},
        {0x12345678, SimSheetRead::NotSheet},
    };
    SheetBuffer sheet = SheetWithTrades(1);
    SheetBuffer back = NewSheet();
    for (const Case& c : cases) {
        // Each image is valid apart from its first four bytes, so the answer depends on the magic
        // alone.
        std::vector<uint8_t> image = ImageOf(*sheet);
        Put(image, 0, c.magic);
        EXPECT_EQ(Parse(image, back.get()), c.read) << std::hex << c.magic;
    }
    // Two bytes are too few to hold a magic. The answer must be that this is no sheet, without
    // reading past the end.
    EXPECT_EQ(Parse({'o', 's'}, back.get()), SimSheetRead::NotSheet);
    // A file that cannot be opened is kept apart from one with wrong content, so that the user
    // gets a different message.
    EXPECT_EQ(ReadSimSheetFile("missing.tsx", back.get()), SimSheetRead::ReadError);
}

// Counts are checked before anything follows them.
TEST_F(SimSheetFileTest, CountsOutsideTheirRoomAreDamaged)
{
    SheetBuffer sheet = SheetWithTrades(3);
    // Counts at or past a limit, each written into an otherwise valid image of three trades. A
    // count of 4 is allowed in itself but needs 187624 + 4 * 240 = 188584 bytes, while the image
    // has 188344.
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {
        {"trades above 10000", offsetof(SimSheet, tradeCount), kMaxSheetTrades + 1},
        {"negative trades", offsetof(SimSheet, tradeCount), -1},
        {"trades past the end", offsetof(SimSheet, tradeCount), 4},
        {"members above 5000", offsetof(SimSheet, entryBlock) + offsetof(StockGroup, memberCount), 5001},
        {"excluded list members", offsetof(SimSheet, lossCutBlock) + offsetof(SheetSignalBlock, excludedList) +
                                      offsetof(StockGroup, memberCount), 5001},
        {"negative members", offsetof(SimSheet, takeProfitBlock) + offsetof(StockGroup, memberCount), -3},
    };
    SheetBuffer back = NewSheet();
    for (const Case& c : cases) {
        // A new image for each row, so that the previous row's bad count cannot be what gets
        // refused.
        std::vector<uint8_t> image = ImageOf(*sheet);
        Put(image, c.at, c.value);
        EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged) << c.name;
    }
    std::vector<uint8_t> image = ImageOf(*sheet);
    // conditionCount is a 16-bit field. A wider value would also overwrite the bytes after it.
    Put(image, offsetof(SimSheet, takeProfitBlock) + offsetof(StockGroup, conditionCount), int16_t{21});
    EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged) << "conditions above 20";
    image = ImageOf(*sheet);
    Put(image, offsetof(SimSheet, itemsPerTimeframe), int32_t{0});
    EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged) << "stride 0";
    // The image still holds the stride of 0 from the step before; this replaces it, so a new copy
    // is not needed.
    Put(image, offsetof(SimSheet, itemsPerTimeframe), int32_t{-50});
    EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged) << "negative stride";
    image = ImageOf(*sheet);
    // Below the 187624 bytes that a sheet without trades takes, so even the trade count cannot be
    // relied on.
    image.resize(187000);
    EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged) << "shorter than the fixed part";
}

// Nothing of a running window comes from a file.
TEST_F(SimSheetFileTest, RunTimeFieldsAreResetOnRead)
{
    SheetBuffer sheet = SheetWithTrades(2);
    sheet->realSimBufferWord = 0xdeadbeef;
    // These stand for handles and pointers of a window that no longer exists. Taken over from a
    // file, they would be used as if they were live.
    sheet->viewBlockWord = sheet->findBoxWord = sheet->tabControlWord = sheet->tradeGridWord = 0x1234;
    sheet->findBoxShown = 1;
    sheet->shownView = 7;
    sheet->anchorRow = 55;
    sheet->modified = 1;
    sheet->hasPath = 1;
    // The text fields are filled up to their last byte but keep the terminator, so they are the
    // longest valid ones. The checks below expect full length for the names and an empty path.
    memset(sheet->path, 'p', sizeof sheet->path - 1);
    memset(sheet->conditionColumnNames[3], 'n', kValueColumnNameBytes - 1);
    memset(sheet->scenario.name, 's', sizeof sheet->scenario.name - 1);
    memset(sheet->entryBlock.group.name, 'g', sizeof sheet->entryBlock.group.name - 1);
    sheet->placement.length = 40;
    // One width below the minimum and one above the maximum. Widths are brought into range, where
    // a bad count or code would make the file damaged.
    sheet->tradeColumnWidths[3] = 5;
    sheet->tradeColumnWidths[4] = 100000;
    SheetBuffer back = NewSheet();
    ASSERT_EQ(Parse(ImageOf(*sheet), back.get()), SimSheetRead::Loaded);
    EXPECT_EQ(back->realSimBufferWord, 0u);
    // Joining the four words with OR gives zero only if each of them is zero.
    EXPECT_EQ(back->viewBlockWord | back->findBoxWord | back->tabControlWord | back->tradeGridWord, 0u);
    EXPECT_EQ(back->findBoxShown, 0);
    EXPECT_EQ(back->shownView, 0);
    EXPECT_EQ(back->anchorRow, -1);
    EXPECT_EQ(back->modified, 0);
    EXPECT_EQ(back->hasPath, 0) << "the path is the opener's to set";
    EXPECT_EQ(back->path[0], 0);
    EXPECT_EQ(strlen(back->conditionColumnNames[3]), static_cast<size_t>(kValueColumnNameBytes - 1));
    EXPECT_EQ(strlen(back->scenario.name), sizeof back->scenario.name - 1);
    EXPECT_EQ(strlen(back->entryBlock.group.name), sizeof back->entryBlock.group.name - 1);
    EXPECT_EQ(back->placement.length, 0u) << "a placement of another length gives the default";
    EXPECT_EQ(back->tradeColumnWidths[3], kTradeMinWidth);
    EXPECT_EQ(back->tradeColumnWidths[4], kTradeMaxWidth);
    // The total must be worked out from the clamped widths; a sum saved with the old widths would
    // not match the columns.
    EXPECT_EQ(back->tradeScrollWidth, SumTradeScrollWidth(*back));
}

// A hand-built "nsTc" file: 16-bit numeric codes in groups and trades,
// 232-byte trades, operands written with 50 items per timeframe.
std::vector<uint8_t> OldImage(int trades)
{
    // The fixed part is 97620 bytes and each trade takes 232, so two trades give 98084. The vector
    // starts as zeros, and the lines below fill in what the tests look at.
    std::vector<uint8_t> image(97620 + 232 * static_cast<size_t>(trades));
    Put(image, 0, kOldSimSheetMagic);
    // 12 characters and the terminator.
    memcpy(image.data() + offsetof(SimSheet, scenario), "old scenario", 13);
    for (int b = 0; b < 3; ++b) {
        // The three signal blocks lie one after another at 2008, 33336 and 64664. The third ends
        // at 95992, where the items per timeframe are stored.
        const size_t block = 2008 + 31328 * static_cast<size_t>(b);
        Put(image, block + offsetof(StockGroup, conditionCount), int16_t{1});
        // An operand is the timeframe times the stride plus the item, so this is item 3 of
        // timeframe 1 with the old stride of 50.
        Put(image, block + offsetof(StockGroup, conditions), int16_t{3 + 50});            // left
        Put(image, block + offsetof(StockGroup, conditions) + 4, int16_t{2 * 50 + 7});    // right
        Put(image, block + offsetof(StockGroup, sortKey), uint16_t{50 + 1});
        Put(image, block + offsetof(StockGroup, memberCount), int32_t{2});
        // Members are 16-bit numbers here, two bytes apart, so the second goes to 438.
        Put(image, block + 436, int16_t{7203});
        Put(image, block + 438, int16_t{1301});
        Put(image, block + 10440, int32_t{1});
        // The block holds a second group, the member list, laid out like the first and with its
        // numbers again at 436.
        const size_t list = block + 10448;
        Put(image, list + offsetof(StockGroup, memberCount), int32_t{1});
        Put(image, list + 436, int16_t{9984});
    }
    Put(image, 95992, int32_t{50});                     // items per timeframe
    Put(image, 95992 + 8, 777.0);                       // total profit
    Put(image, 95992 + 8 + 208, int32_t{5000000});      // simulator 1 start capital
    Put(image, 97616, int32_t{trades});
    for (int i = 0; i < trades; ++i) {
        // From here on, offsets are relative to the start of one trade record.
        const size_t at = 97620 + 232 * static_cast<size_t>(i);
        image[at + 5] = 1;
        Put(image, at + 6, int16_t(i == 0 ? 7203 : 1301));
        Put(image, at + 8, PackDate(2019, 3, 4));
        Put(image, at + 12, int32_t{1500});
        Put(image, at + 16, int32_t{100});
        Put(image, at + 20, PackDate(2019, 4, 1));
        Put(image, at + 24, int32_t{1475});
        // The second trade gets -5000, so a converter that reads the first record twice is found
        // out.
        Put(image, at + 32, int32_t{-2500 * (i + 1)});
        Put(image, at + 36, int16_t{kExitEndOfData});
        // The values start at 44 with eight bytes each, so this is column 2.
        Put(image, at + 44 + 8 * 2, 3.25);
    }
    return image;
}

TEST_F(SimSheetFileTest, OlderFormIsConvertedWithCodesAndOperandsOfAllBlocks)
{
    WriteBytes("old.tsx", OldImage(2));
    SheetBuffer sheet = NewSheet();
    // Converted instead of Loaded tells the caller that the sheet in memory differs from the file
    // on disk.
    ASSERT_EQ(ReadSimSheetFile("old.tsx", sheet.get()), SimSheetRead::Converted);
    EXPECT_EQ(sheet->magic, kSimSheetMagic);
    EXPECT_STREQ(sheet->scenario.name, "old scenario");
    EXPECT_EQ(sheet->itemsPerTimeframe, kItemsPerTimeframe);
    EXPECT_EQ(sheet->statistics.totalProfit, 777.0);
    EXPECT_EQ(sheet->realSim[0].startCapital, 5000000);
    ASSERT_EQ(sheet->tradeCount, 2);
    EXPECT_EQ(sheet->trades[0].code, kToyota);
    EXPECT_EQ(sheet->trades[1].code, PackCode('1', '3', '0', '1'));
    EXPECT_EQ(sheet->trades[1].side, 1);
    EXPECT_EQ(sheet->trades[1].entryDate, PackDate(2019, 3, 4));
    EXPECT_EQ(sheet->trades[1].entryPrice, 1500);
    EXPECT_EQ(sheet->trades[1].profit, -5000);
    EXPECT_EQ(sheet->trades[1].exitReason, kExitEndOfData);
    EXPECT_EQ(sheet->trades[1].conditionValues[2], 3.25);
    const SheetSignalBlock* blocks[] = {&sheet->entryBlock, &sheet->takeProfitBlock, &sheet->lossCutBlock};
    for (const SheetSignalBlock* block : blocks) {
        // Operands move from a stride of 50 to one of 91 and keep timeframe and item. The left one
        // goes from 53 to 94, the right one from 107 to 189. Left as they were, they would point
        // to other items.
        EXPECT_EQ(block->group.conditions[0].left, 3 + 91);
        EXPECT_EQ(block->group.conditions[0].right, 2 * 91 + 7);
        EXPECT_EQ(block->group.sortKey, 91 + 1);
        ASSERT_EQ(block->group.memberCount, 2);
        // The number 7203 has become a packed code of four characters.
        EXPECT_EQ(block->group.members[0], kToyota);
        EXPECT_EQ(block->memberListCount, 1);
        EXPECT_EQ(block->memberList.members[0], PackCode('9', '9', '8', '4'));
    }
}

TEST_F(SimSheetFileTest, OlderFormCountsAndCodesAreChecked)
{
    SheetBuffer sheet = NewSheet();
    std::vector<uint8_t> shortImage = OldImage(3);
    // One byte short of three whole trades, while the stored count still says three.
    shortImage.resize(shortImage.size() - 1);
    EXPECT_EQ(Parse(shortImage, sheet.get()), SimSheetRead::Damaged) << "shorter than its trades";
    std::vector<uint8_t> image = OldImage(1);
    // 2008 + 31328 is the second block, so the check has to go beyond the first one.
    Put(image, 2008 + 31328 + offsetof(StockGroup, memberCount), int32_t{5001});
    EXPECT_EQ(Parse(image, sheet.get()), SimSheetRead::Damaged) << "member count";
    image = OldImage(1);
    Put(image, 95992, int32_t{0});
    EXPECT_EQ(Parse(image, sheet.get()), SimSheetRead::Damaged) << "stride 0";
    image = OldImage(2);
    // This is the code field of the second trade. A negative number cannot become a code of four
    // digits, and the whole file is refused instead of just that trade.
    Put(image, 97620 + 232 + 6, int16_t{-5});
    EXPECT_EQ(Parse(image, sheet.get()), SimSheetRead::Damaged) << "a number that makes no code";
    image = OldImage(2);
    Put(image, 2008 + 436, int16_t{-1});
    EXPECT_EQ(Parse(image, sheet.get()), SimSheetRead::Damaged) << "a member that makes no code";
}

// One field of the sheet as no back-test writes it.
struct BadSheetField {
    const char* what;
    // Works on a sheet in memory; the image is taken from it afterwards.
    void (*spoil)(SimSheet*);
};

// Each row spoils one field of a sheet with three trades, mostly in trade 1 or 2, so the check
// must go past the first trade. Sizes and counts stay right, which leaves the content as the
// reason for the refusal.
const BadSheetField kBadSimSheetFields[] = {
    {"selected 2", [](SimSheet* s) { s->trades[1].selected = 2; }},
    {"side 3", [](SimSheet* s) { s->trades[1].side = 3; }},
    {"trade code 0", [](SimSheet* s) { s->trades[1].code = 0; }},
    {"trade code of a lower-case letter", [](SimSheet* s) { s->trades[2].code = PackCode('7', '2', '0', 'q'); }},
    {"entry date 30 February", [](SimSheet* s) { s->trades[1].entryDate = PackDate(2021, 2, 30); }},
    {"no exit date", [](SimSheet* s) { s->trades[1].exitDate = 0; }},
    {"entry price 0", [](SimSheet* s) { s->trades[1].entryPrice = 0; }},
    {"negative exit price", [](SimSheet* s) { s->trades[1].exitPrice = -1; }},
    {"no shares", [](SimSheet* s) { s->trades[1].shares = 0; }},
    {"negative days held", [](SimSheet* s) { s->trades[1].daysHeld = -1; }},
    {"exit reason 0", [](SimSheet* s) { s->trades[1].exitReason = 0; }},
    {"exit reason -9", [](SimSheet* s) { s->trades[1].exitReason = -9; }},
    {"member code of a control character", [](SimSheet* s) {
         // The count has to be raised first, since a member beyond the count is not part of the
         // group.
         s->entryBlock.group.memberCount = 1;
         s->entryBlock.group.members[0] = PackCode('7', '\x02', '0', '3');
     }},
    {"scenario group 124", [](SimSheet* s) { s->scenario.entryGroup = kGroupCount; }},
    {"scenario priority column 16", [](SimSheet* s) { s->scenario.priorityItem = 16; }},
    {"unterminated scenario name", [](SimSheet* s) { memset(s->scenario.name, 's', sizeof s->scenario.name); }},
    {"unterminated path", [](SimSheet* s) { memset(s->path, 'p', sizeof s->path); }},
    {"unterminated column name", [](SimSheet* s) { memset(s->conditionColumnNames[3], 'n', kValueColumnNameBytes); }},
    {"unterminated group name", [](SimSheet* s) { memset(s->lossCutBlock.excludedList.name, 'g', sizeof s->lossCutBlock.excludedList.name); }},
};

TEST_F(SimSheetFileTest, AFieldNoBacktestWritesMakesTheFileDamagedAndItStaysAsItIs)
{
    SheetBuffer back = NewSheet();
    for (const BadSheetField& field : kBadSimSheetFields) {
        SCOPED_TRACE(field.what);
        SheetBuffer sheet = SheetWithTrades(3);
        field.spoil(sheet.get());
        const std::vector<uint8_t> image = ImageOf(*sheet);
        // The parser and the file reader are both tried, as the reader is the one that could touch
        // the file on disk.
        EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged);
        WriteBytes("bad.tsx", image);
        EXPECT_EQ(ReadSimSheetFile("bad.tsx", back.get()), SimSheetRead::Damaged);
        EXPECT_STREQ(SimSheetReadMessage(SimSheetRead::Damaged), kTextSheetDamaged);
        EXPECT_EQ(ReadBytes("bad.tsx"), image) << "a file the user chose is never changed";
    }
}

TEST_F(SimSheetFileTest, RandomTradesOfTheRightSizeAreDamaged)
{
    SheetBuffer sheet = SheetWithTrades(50);
    std::vector<uint8_t> image = ImageOf(*sheet);
    std::mt19937 random(8);
    // The noise starts at the trades, so the magic, the counts and the size stay valid and the
    // trade fields have to be checked for the refusal.
    for (size_t at = offsetof(SimSheet, trades); at < image.size(); ++at) image[at] = static_cast<uint8_t>(random());
    SheetBuffer back = NewSheet();
    EXPECT_EQ(Parse(image, back.get()), SimSheetRead::Damaged);
    EXPECT_EQ(Parse(ImageOf(*sheet), back.get()), SimSheetRead::Loaded) << "the same sheet before the noise";
}

TEST_F(SimSheetFileTest, FailedSaveKeepsTheOldFile)
{
    SheetBuffer sheet = SheetWithTrades(5);
    ASSERT_EQ(WriteSimSheetFile("keep.tsx", *sheet), 0);
    const std::vector<uint8_t> before = ReadBytes("keep.tsx");
    // Fails the write step with code 112 and lets the other operations through. The lambda
    // captures nothing, so it converts to a plain function pointer and needs no context.
    InstallFileFault([](FileOperation operation, const char*, void*) -> int32_t {
        return operation == FileOperation::Write ? 112 : 0;
    }, nullptr);
    SheetBuffer bigger = SheetWithTrades(50);
    // A sheet of another size is used so that a partly replaced file could not look like the old
    // one.
    EXPECT_EQ(WriteSimSheetFile("keep.tsx", *bigger), 112);
    RemoveFileFault();
    EXPECT_EQ(ReadBytes("keep.tsx"), before);
}

TEST_F(SimSheetFileTest, DefaultsFollowThePurchaseAmount)
{
    SheetBuffer sheet = NewSheet();
    InitSimSheet(sheet.get(), 500000);
    EXPECT_EQ(sheet->magic, kSimSheetMagic);
    EXPECT_EQ(sheet->anchorRow, -1);
    // The folder holds no file with saved widths in this test, so the built-in ones apply.
    EXPECT_EQ(sheet->tradeColumnWidths[0], 50);
    EXPECT_EQ(sheet->tradeColumnWidths[1], 96);
    EXPECT_EQ(sheet->tradeColumnWidths[2], 76);
    // That is 1824 + 196 = 2020. Columns 0 and 1 are left out of the sum.
    EXPECT_EQ(sheet->tradeScrollWidth, 24 * 76 + 50 + 50 + 96);   // columns 2..28
    EXPECT_EQ(sheet->realSim[3].startCapital, 5000000);
    EXPECT_EQ(sheet->realSim[3].purchaseGuide, 500000);
    EXPECT_EQ(sheet->realSim[3].priorityCondition, 3);
    EXPECT_EQ(sheet->realSim[3].buyerInterestPercent, 2.6);
    EXPECT_EQ(sheet->summaryRect[3], 400);
    InitSimSheet(sheet.get(), 2000000);
    // With 500,000 the start capital was ten times the purchase amount. Ten times 2,000,000 would
    // be 20,000,000, but the expected value stays at 10,000,000, and the guide likewise at
    // 1,000,000.
    EXPECT_EQ(sheet->realSim[0].startCapital, 10000000);
    EXPECT_EQ(sheet->realSim[0].purchaseGuide, 1000000);
}

TEST_F(SimSheetFileTest, CellWidthsFileIsClampedAndAWrongSizeDeleted)
{
    SheetBuffer sheet = NewSheet();
    InitSimSheet(sheet.get(), 1000000);
    sheet->tradeColumnWidths[5] = 200;
    sheet->realColumnWidths[11] = 33;
    ASSERT_EQ(SaveSimCellWidths(*sheet), 0);
    // 260 bytes are 65 widths of four bytes each, with the trade columns first.
    ASSERT_EQ(ReadBytes(kSimCellWidthsFile).size(), 260u);
    std::vector<uint8_t> file = ReadBytes(kSimCellWidthsFile);
    // Offset 4 * 6 is the width of trade column 6. The three values written here are too small,
    // negative and too large, and come back as 10, 10 and 256.
    Put(file, 4 * 6, int32_t{9});
    Put(file, 4 * 7, int32_t{-100000});
    Put(file, 4 * 8, int32_t{1000});
    WriteBytes(kSimCellWidthsFile, file);
    SheetBuffer fresh = NewSheet();
    // InitSimSheet reads the widths file itself, so a new sheet takes over the saved widths
    // without a further call.
    InitSimSheet(fresh.get(), 1000000);
    EXPECT_EQ(fresh->tradeColumnWidths[5], 200);
    EXPECT_EQ(fresh->tradeColumnWidths[6], 10);
    EXPECT_EQ(fresh->tradeColumnWidths[7], 10);
    EXPECT_EQ(fresh->tradeColumnWidths[8], 256);
    EXPECT_EQ(fresh->realColumnWidths[11], 33);
    // A file of the wrong length cannot be matched to the columns. It is refused as a whole and
    // removed, so it is not met again at the next start.
    file.resize(259);
    WriteBytes(kSimCellWidthsFile, file);
    EXPECT_FALSE(LoadSimCellWidths(fresh.get()));
    EXPECT_FALSE(Exists(kSimCellWidthsFile));
}

TEST(SimSheetNames, OnlyALowerCaseTsxEndingCounts)
{
    EXPECT_TRUE(HasSimSheetExtension("C:\\a\\b.tsx"));
    // The comparison is case-sensitive and looks at the end of the name; a bare tsx without a dot
    // does not count.
    EXPECT_FALSE(HasSimSheetExtension("b.TSX"));
    EXPECT_FALSE(HasSimSheetExtension("b.tsx.bak"));
    EXPECT_FALSE(HasSimSheetExtension("tsx"));
    EXPECT_STREQ(SimSheetFileName("C:\\data\\x.tsx"), "x.tsx");
}

TEST(SimSheetGroups, IndicesOutsideTheTableGiveAQuestionMark)
{
    // The result is always a text that can be shown, so a caller need not test for null. The group
    // table is not allocated here, and these indices must be answered without it.
    EXPECT_STREQ(LiveGroupName(-1), "?");
    EXPECT_STREQ(LiveGroupName(124), "?");
    EXPECT_STREQ(LiveGroupName(1 << 30), "?");
}

}  // namespace
