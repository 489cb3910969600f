// prsettng.dat: the defaults, a round trip with both printer blocks, every
// damaged form giving the defaults, a failed write keeping the old file;
// the printable rectangle from the margins and the fitted picture; the
// printed document's name.
#include "LayoutTestSupport.h"
#include "support/DataFolder.h"

#include "chart/PrintDocumentName.h"
#include "chart/PrintSettings.h"
#include "chart/PrintTestTexts.h"
#include "chart/UiWords.h"
#include "chart/DrawTestTexts.h"
#include "stockdb/CsvText.h"
#include "stockdb/WholeFile.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds printer settings and their file image byte by byte, then checks what loading and saving
// make of them. FilledSettings puts test blocks into a shared object, ImageOf turns it into bytes,
// and the damage table changes single fields of a sound image before it is parsed. Other tests go
// through the file and g_printSettings. The later groups check page rectangles and document names
// against fixed results. Numbers are written low byte first, and the target bytes must already
// exist.
void PutU32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutU16(Bytes& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A DEVNAMES block: the three offsets, the default flag, and the names.
Bytes DevNames()
{
    // The literal holds three names, and sizeof counts the zero after the last one too: 9 + 13 + 6
    // = 28 bytes. With the 8-byte header the block has 36.
    const char names[] = "winspool\0Test Printer\0LPT1:";
    Bytes block(8 + sizeof names, 0);
    // The offsets count from the start of the block: 8, then 8 + 9 = 17, then 17 + 13 = 30. Each
    // must point at a name that ends inside the block.
    PutU16(block, 0, 8);
    PutU16(block, 2, 8 + 9);
    PutU16(block, 4, 8 + 9 + 13);
    memcpy(block.data() + 8, names, sizeof names);
    return block;
}

// A DEVMODEA block of the fixed size 156 with driver data of extra bytes.
Bytes DevMode(uint16_t extra)
{
    Bytes block(156 + extra, 0);
    memcpy(block.data(), "Test Printer", 12);
    // The block states its own size in two parts, the fixed 156 here and the driver's share at
    // offset 38. Their sum may not exceed the block.
    PutU16(block, 36, 156);
    PutU16(block, 38, extra);
    // Gives each driver byte a value from its position, so a shifted or cut copy fails the
    // comparison after a round trip.
    for (size_t i = 156; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
    return block;
}

// Every call returns the same object. An image or copy has to be taken before the next
// FilledSettings or parse overwrites it.
PrintSettings* Settings()
{
    static PrintSettings settings;
    return &settings;
}

PrintSettings* FilledSettings(const Bytes& names, const Bytes& mode)
{
    PrintSettings* settings = Settings();
    // Resetting first removes what an earlier test left behind. The fields not set below then hold
    // their defaults.
    ResetPrintSettings(settings);
    settings->paperWidth = 21000;
    settings->paperHeight = 29700;
    settings->margins = {1000, 1500, 2000, 2500};
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes. The blocks must fit the arrays, since nothing here checks their size.
    if (!names.empty()) memcpy(settings->devNames, names.data(), names.size());
    settings->devNamesSize = static_cast<uint32_t>(names.size());
    if (!mode.empty()) memcpy(settings->devMode, mode.data(), mode.size());
    settings->devModeSize = static_cast<uint32_t>(mode.size());
    return settings;
}

Bytes ImageOf(const PrintSettings& settings)
{
    // Built in a buffer of the largest possible size, then cut to the length the builder returns.
    Bytes image(kMaxPrintSettingsImageBytes);
    image.resize(BuildPrintSettingsImage(settings, image.data(), image.size()));
    return image;
}

// The sizes decide whether a printer block is present, so zero sizes are enough and the blocks'
// bytes are not compared.
void ExpectDefaults(const PrintSettings& settings)
{
    EXPECT_EQ(3000, settings.margins.left);
    EXPECT_EQ(2500, settings.margins.top);
    EXPECT_EQ(3000, settings.margins.right);
    EXPECT_EQ(2500, settings.margins.bottom);
    EXPECT_EQ(kPageSetupDefaultFlags, settings.flags);
    EXPECT_EQ(0, settings.paperWidth);
    EXPECT_EQ(0u, settings.devNamesSize);
    EXPECT_EQ(0u, settings.devModeSize);
}

class PrintSettingsTest : public DataFolderTest {};

TEST_F(PrintSettingsTest, NoFileGivesMarginsOf30And25Millimetres)
{
    // Values that differ from the defaults, so the test passes only if loading a missing file
    // writes the defaults itself.
    g_printSettings.margins = {1, 2, 3, 4};
    EXPECT_EQ(PrintSettingsOutcome::Missing, LoadPrintSettingsFile());
    ExpectDefaults(g_printSettings);
}

TEST_F(PrintSettingsTest, SavedSettingsComeBackWithBothPrinterBlocks)
{
    const Bytes names = DevNames(), mode = DevMode(3);
    g_printSettings = *FilledSettings(names, mode);
    ASSERT_EQ(0, SavePrintSettings());
    const Bytes file = ReadBytes("prsettng.dat");
    // The record, the DEVNAMES block padded to 4, the DEVMODE block padded to 4.
    const size_t namesEnd = (4 + 84 + 4 + names.size() + 3) / 4 * 4;
    EXPECT_EQ((namesEnd + 4 + mode.size() + 3) / 4 * 4, file.size());
    EXPECT_EQ(0u, file.size() % 4);
    // The length stands twice: once in front of the record, and once as the record's own first
    // field at offset 4.
    EXPECT_EQ(84, file[0] | file[1] << 8);
    EXPECT_EQ(84, file[4]) << "the record's own length";

    // Cleared so that each value checked below must have come from the file.
    memset(&g_printSettings, 0, sizeof g_printSettings);
    EXPECT_EQ(PrintSettingsOutcome::Loaded, LoadPrintSettingsFile());
    EXPECT_EQ(21000, g_printSettings.paperWidth);
    EXPECT_EQ(29700, g_printSettings.paperHeight);
    EXPECT_EQ(1000, g_printSettings.margins.left);
    EXPECT_EQ(1500, g_printSettings.margins.top);
    EXPECT_EQ(2000, g_printSettings.margins.right);
    EXPECT_EQ(2500, g_printSettings.margins.bottom);
    ASSERT_EQ(names.size(), g_printSettings.devNamesSize);
    // The stored size is the true one, 159, not the padded 160. The padding only moves what
    // follows and is not part of the block.
    ASSERT_EQ(mode.size(), g_printSettings.devModeSize);
    EXPECT_EQ(0, memcmp(names.data(), g_printSettings.devNames, names.size()));
    EXPECT_EQ(0, memcmp(mode.data(), g_printSettings.devMode, mode.size()));
}

TEST_F(PrintSettingsTest, SettingsWithoutPrinterBlocksRoundTrip)
{
    const Bytes image = ImageOf(*FilledSettings({}, {}));
    // Both sizes are written even when they are 0, so the shortest complete image has 96 bytes.
    EXPECT_EQ(4u + 84 + 4 + 4, image.size());
    PrintSettings* loaded = Settings();
    EXPECT_EQ(PrintSettingsOutcome::Loaded, ParsePrintSettings(image.data(), image.size(), loaded));
    EXPECT_EQ(21000, loaded->paperWidth);
    EXPECT_EQ(0u, loaded->devNamesSize);
}

struct DamageCase {
    const char* what;
    // The names' size is passed along because the DEVMODE part starts behind the padded names and
    // its place depends on it.
    void (*damage)(Bytes& image, size_t namesSize);
    PrintSettingsOutcome outcome;
};

constexpr size_t kNames = 4 + 84 + 4;   // where the DEVNAMES bytes start

// Each entry damages one thing in an otherwise sound image, so the outcome names the check that
// caught it. Offset 88 is the DEVNAMES size; with 36 bytes of names the DEVMODE size is at 128 and
// its block at 132.
const DamageCase kDamageCases[] = {
    {"empty", [](Bytes& image, size_t) { image.clear(); }, PrintSettingsOutcome::WrongRecordLength},
    {"record length 128 (the x64 record)", [](Bytes& image, size_t) { PutU32(image, 0, 128); },
     PrintSettingsOutcome::WrongRecordLength},
    {"cut inside the record", [](Bytes& image, size_t) { image.resize(50); }, PrintSettingsOutcome::WrongRecordLength},
    {"no DEVNAMES size", [](Bytes& image, size_t) { image.resize(88); }, PrintSettingsOutcome::Truncated},
    {"DEVNAMES size beyond the file", [](Bytes& image, size_t) { PutU32(image, 88, 0x7fffffff); },
     PrintSettingsOutcome::BadDevNames},
    {"DEVNAMES size beyond its room", [](Bytes& image, size_t) {
         PutU32(image, 88, kMaxDevNamesBytes + 4);
         // The image grows along with the size, so the block does lie inside the file. Only the
         // limit of the array it would be copied to can refuse it.
         image.resize(image.size() + kMaxDevNamesBytes + 64);
     }, PrintSettingsOutcome::BadDevNames},
    {"DEVNAMES offset outside the block", [](Bytes& image, size_t) { PutU16(image, kNames + 2, 0x4000); },
     PrintSettingsOutcome::BadDevNames},
    {"DEVNAMES offset inside the header", [](Bytes& image, size_t) { PutU16(image, kNames, 2); },
     PrintSettingsOutcome::BadDevNames},
    {"DEVNAMES name without its zero", [](Bytes& image, size_t names) { image[kNames + names - 1] = 'X'; },
     PrintSettingsOutcome::BadDevNames},
    {"DEVNAMES shorter than its offsets", [](Bytes& image, size_t) { PutU32(image, 88, 4); },
     PrintSettingsOutcome::BadDevNames},
    {"no DEVMODE size", [](Bytes& image, size_t names) { image.resize((kNames + names + 3) / 4 * 4); },
     PrintSettingsOutcome::Truncated},
    {"DEVMODE size beyond the file", [](Bytes& image, size_t names) {
         // A size this close to the top of 32 bits wraps when an offset is added: 132 + 0xfffffff0
         // becomes 116, which would look like a fit. The size has to be compared with the bytes
         // left.
         PutU32(image, (kNames + names + 3) / 4 * 4, 0xfffffff0u);
     }, PrintSettingsOutcome::BadDevMode},
    {"dmSize + dmDriverExtra beyond the block", [](Bytes& image, size_t names) {
         // Skips the 4-byte size, then goes 38 bytes into the block. 156 + 65535 is far more than
         // the 172 bytes present.
         PutU16(image, (kNames + names + 3) / 4 * 4 + 4 + 38, 0xffff);
     }, PrintSettingsOutcome::BadDevMode},
    {"dmSize below the fixed part", [](Bytes& image, size_t names) {
         // 8 + 16 = 24 would fit into the block, so the sum alone does not catch this. The fixed
         // part needs a lower limit of its own.
         PutU16(image, (kNames + names + 3) / 4 * 4 + 4 + 36, 8);
     }, PrintSettingsOutcome::BadDevMode},
};

TEST_F(PrintSettingsTest, ADamagedFileGivesTheDefaults)
{
    const Bytes names = DevNames();
    const Bytes sound = ImageOf(*FilledSettings(names, DevMode(16)));
    for (const DamageCase& c : kDamageCases) {
        Bytes image = sound;
        c.damage(image, names.size());
        PrintSettings* loaded = Settings();
        // Fills the target with junk before each parse. A failed parse has to write all the
        // checked defaults and may not leave values read before the damage was found.
        memset(loaded, 0x5a, sizeof *loaded);
        EXPECT_EQ(c.outcome, ParsePrintSettings(image.data(), image.size(), loaded)) << c.what;
        ExpectDefaults(*loaded);
    }
}

TEST_F(PrintSettingsTest, ADamagedFileOnDiskLeavesTheDefaults)
{
    Bytes image = ImageOf(*FilledSettings(DevNames(), DevMode(0)));
    // The third DEVNAMES offset now points far beyond the 36-byte block. The rest of the file is
    // sound, so the load gets as far as the names before it fails.
    PutU16(image, kNames + 4, 0x7fff);
    WriteBytes("prsettng.dat", image);
    EXPECT_EQ(PrintSettingsOutcome::BadDevNames, LoadPrintSettingsFile());
    ExpectDefaults(g_printSettings);
}

int32_t FailWrites(FileOperation operation, const char*, void*)
{
    // Returning 0 lets an operation go ahead. Opening and the other steps succeed, and the save
    // fails at the moment it writes.
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

TEST_F(PrintSettingsTest, AFailedWriteKeepsTheOldFile)
{
    g_printSettings = *FilledSettings(DevNames(), DevMode(8));
    ASSERT_EQ(0, SavePrintSettings());
    const Bytes before = ReadBytes("prsettng.dat");
    // Changes the settings after the good save, so a new image would differ from the file and the
    // final comparison would notice it.
    g_printSettings.margins.left = 77;
    InstallFileFault(FailWrites, nullptr);
    // An EXPECT rather than an ASSERT, so the test goes on after a failure and still removes the
    // fault. Left installed, it would make later writes fail as well.
    EXPECT_NE(0, SavePrintSettings());
    RemoveFileFault();
    EXPECT_EQ(before, ReadBytes("prsettng.dat"));
}

// --- Page geometry -------------------------------------------------------------

struct FitCase {
    const char* what;
    int32_t width, height;
    PrintRect target;
    PrintRect expected;
};

// One side of the target is filled and the other scaled. 1600 x 900 in 800 x 1200 gives a height
// of 800 * 900 / 1600 = 450, and (1200 - 450) / 2 = 375 below the top at 200 is 575.
TEST(PrintGeometryTest, ThePictureKeepsItsShapeAndIsCentred)
{
    // A picture without a size gets the whole target, and an empty or inverted target shrinks to
    // its top left corner. The huge picture has a height of 0 and needs products beyond 32 bits,
    // such as 2000000000 * 100.
    const FitCase cases[] = {
        // A wide screen on a portrait page fills the width, centred vertically.
        {"wide into portrait", 1600, 900, {100, 200, 900, 1400}, {100, 575, 900, 1025}},
        {"tall into landscape", 300, 600, {0, 0, 1000, 300}, {425, 0, 575, 300}},
        {"same shape", 400, 300, {10, 10, 810, 610}, {10, 10, 810, 610}},
        {"empty picture", 0, 600, {5, 6, 70, 80}, {5, 6, 70, 80}},
        {"negative picture", -5, 600, {5, 6, 70, 80}, {5, 6, 70, 80}},
        {"empty target", 400, 300, {50, 50, 50, 90}, {50, 50, 50, 50}},
        {"inverted target", 400, 300, {90, 90, 10, 10}, {90, 90, 90, 90}},
        {"huge picture", 2000000000, 1, {0, 0, 100, 100}, {0, 50, 100, 50}},
    };
    for (const FitCase& c : cases) {
        const PrintRect fitted = FitPictureInto(c.width, c.height, c.target);
        EXPECT_EQ(c.expected.left, fitted.left) << c.what;
        EXPECT_EQ(c.expected.top, fitted.top) << c.what;
        EXPECT_EQ(c.expected.right, fitted.right) << c.what;
        EXPECT_EQ(c.expected.bottom, fitted.bottom) << c.what;
        // Holds for every case, the inverted target included: the result can be empty but not
        // turned inside out.
        EXPECT_LE(fitted.left, fitted.right) << c.what;
        EXPECT_LE(fitted.top, fitted.bottom) << c.what;
    }
}

struct PrintableCase {
    const char* what;
    int32_t paperWidth, paperHeight;
    PrintMargins margins;
    PrintRect expected;
};

TEST(PrintGeometryTest, ThePrintableRectangleComesFromTheMargins)
{
    // A page of 2000 x 3000 pixels.
    const PrintableCase cases[] = {
        {"A4 with the default margins", 21000, 29700, {3000, 2500, 3000, 2500}, {285, 252, 1715, 2748}},
        {"no paper size", 0, 0, {3000, 2500, 3000, 2500}, {0, 0, 2000, 3000}},
        {"one paper side zero", 21000, 0, {3000, 2500, 3000, 2500}, {0, 0, 2000, 3000}},
        {"margins wider than the paper", 21000, 29700, {15000, 2500, 15000, 2500}, {0, 0, 2000, 3000}},
        {"margins taller than the paper", 21000, 29700, {3000, 40000, 3000, 0}, {0, 0, 2000, 3000}},
        {"negative margin", 21000, 29700, {-3000, 2500, 3000, 2500}, {0, 0, 2000, 3000}},
        {"no margins", 21000, 29700, {0, 0, 0, 0}, {0, 0, 2000, 3000}},
    };
    for (const PrintableCase& c : cases) {
        PrintSettings* settings = Settings();
        // Reset for each case, because the object is shared and would carry over the paper and
        // margins of the case before.
        ResetPrintSettings(settings);
        settings->paperWidth = c.paperWidth;
        settings->paperHeight = c.paperHeight;
        settings->margins = c.margins;
        const PrintRect rect = PrintableRect(2000, 3000, *settings);
        EXPECT_EQ(c.expected.left, rect.left) << c.what;
        EXPECT_EQ(c.expected.top, rect.top) << c.what;
        EXPECT_EQ(c.expected.right, rect.right) << c.what;
        EXPECT_EQ(c.expected.bottom, rect.bottom) << c.what;
    }
}

// --- The document's name ------------------------------------------------------

class PrintDocumentNameTest : public ChartTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: slot_ is copied below and must be set up by then.
        ChartTest::SetUp();
        // Every word not filled in below is an empty string and not leftover memory.
        memset(&words_, 0, sizeof words_);
        strcpy(words_.dailyBars, kTestDailyBars);
        strcpy(words_.weeklyBars, kTestWeeklyBars);
        strcpy(words_.marketNames[1], kTestMarket);
        // Both stocks get the same name, so in the texts they differ only by what else is printed
        // for them.
        for (int i = 0; i < 2; ++i) strcpy(g_stockTable->records[i].info.name, kTestStockName);
        slots_[0] = slot_;
        slots_[1] = slot_;
        // The second chart differs in stock and period, which brings in the weekly word. The third
        // slot stays empty until a test fills it.
        slots_[1].code = kOtherStock;
        slots_[1].period = kPeriodWeekly;
    }
    UiWordTable words_;
    ChartSlot slots_[3] = {};
    char name_[kPrintDocumentNameBytes] = {};
};

TEST_F(PrintDocumentNameTest, OneDailyChartFollowsThePatternsMenuText)
{
    BuildPrintDocumentName(kTestPatternMenuText, slots_, 1, words_, name_);
    EXPECT_STREQ(kTestDocumentOneChart, name_) << "cut at the TAB before the shortcut";
}

TEST_F(PrintDocumentNameTest, EveryKnownStockIsNamedAndAnUnknownOneIsLeftOut)
{
    slots_[2] = slot_;
    slots_[2].code = PackCode('0', '0', '0', '0');
    // The unknown stock stands in the middle, so leaving it out must neither end the list early
    // nor disturb what joins the two known ones.
    ChartSlot ordered[3] = {slots_[0], slots_[2], slots_[1]};
    BuildPrintDocumentName(kTestPatternMenuText, ordered, 3, words_, name_);
    EXPECT_STREQ(kTestDocumentTwoCharts, name_);
}

TEST_F(PrintDocumentNameTest, ALongNameIsCutAtAWholeCharacterAndStillCloses)
{
    // Double-byte names of every length fill the buffer to every possible cut.
    for (int extra = 0; extra < 4; ++extra) {
        // Each single-byte letter in front moves the double-byte characters by one. The buffer's
        // end then falls once between two characters and once inside one.
        std::string menu(static_cast<size_t>(extra), 'a');
        for (int i = 0; i < 200; ++i) menu += kTestDailyBars;
        BuildPrintDocumentName(menu.c_str(), slots_, 2, words_, name_);
        const size_t length = strlen(name_);
        ASSERT_LT(length, sizeof name_);
        const size_t closeLength = strlen(kTestDocumentClose);
        // The closing text must be complete at the very end, so room for it has to be kept back
        // while the long name is being cut.
        EXPECT_EQ(0, strcmp(name_ + length - closeLength, kTestDocumentClose)) << extra;
        // Walking whole characters lands exactly on the closing bracket.
        size_t at = 0;
        while (at < length - closeLength) at += IsLeadByte932(static_cast<unsigned char>(name_[at])) ? 2 : 1;
        // A character cut in half would leave a lead byte just before the closing text. The walk
        // would then step over two bytes and land past the expected position.
        EXPECT_EQ(length - closeLength, at) << extra;
    }
}

TEST_F(PrintDocumentNameTest, NoMenuTextStillGivesTheBrackets)
{
    // A null text and a count of 0 are both allowed, and the slots are then not needed.
    BuildPrintDocumentName(nullptr, slots_, 0, words_, name_);
    EXPECT_EQ(std::string(kTestDocumentOpen) + kTestDocumentClose, name_);
}

}  // namespace
