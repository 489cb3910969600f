// The screen-pattern file: its bytes built and read back, the older form,
// and every refusal, which leaves what the caller holds untouched.
#include "app/ScreenPatternFile.h"
#include "app/ScreenPatternFileTexts.h"
#include "stockdb/SettingsImage.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Builds screen-pattern files in memory and on disk and checks which of them are read back and
// which are refused. SamplePatterns makes a valid set, Bytes turns it into the file's bytes, and
// the tests damage a copy before handing it to ParseScreenPatternFile. Refusals are judged by the
// returned check and by a fill value that must survive in the result. Offsets are written out as
// numbers, so a change of layout in the builder makes tests fail.
struct PatternFile {
    ScreenPattern patterns[kScreenPatterns];
    int16_t heights[kPaneKindHeightSlots];
};

// Starts from the defaults and gives the third pattern values at the top of the accepted ranges:
// 12 panes, kinds 2 to 13 and group 123. The refusal cases go one further, to 13 panes, kind 14
// and group 124.
PatternFile SamplePatterns()
{
    PatternFile file;
    InitDefaultScreenPatterns(file.patterns);
    // Heights run from 10 to 29, so one read from a wrong position cannot pass for the right one.
    for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) file.heights[kind] = static_cast<int16_t>(10 + kind);
    ScreenPattern& third = file.patterns[2];
    third.chartCount = 3;
    third.slots[1].period = 1;
    third.slots[1].stockLinkNext = 1;
    third.slots[2].paneCount = 12;
    for (int pane = 0; pane < 12; ++pane) third.slots[2].paneKinds[pane] = pane + 2;
    third.slots[2].group = 123;
    strcpy(third.name, "three");
    return file;
}

std::vector<uint8_t> Bytes(const PatternFile& file)
{
    // The builder is given no size, so the buffer must already have room for the full file.
    std::vector<uint8_t> bytes(kScreenPatternFileBytes);
    BuildScreenPatternFile(file.patterns, file.heights, bytes.data());
    return bytes;
}

// The file's slot s of pattern p, edited in place.
ChartSlot* SlotIn(std::vector<uint8_t>* bytes, int pattern, int slot)
{
    // The header takes 8 bytes and a pattern 432: a 36-byte head and three slots of 132. Pattern
    // 2, slot 2 therefore starts at 8 + 864 + 36 + 264 = 1172. The pointer is valid until the
    // vector reallocates.
    return reinterpret_cast<ChartSlot*>(bytes->data() + 8 + pattern * 432 + 36 + slot * 132);
}

TEST(ScreenPatternFile, BuildsTheFileThatReadsBackAsItWas)
{
    const PatternFile file = SamplePatterns();
    const std::vector<uint8_t> bytes = Bytes(file);
    uint32_t header[2];
    memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], 0x03160003u);
    EXPECT_EQ(header[1], 0u);
    ScreenPatternFileImage image;
    const PatternFileCheck check = ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image);
    ASSERT_EQ(check.status, PatternFileStatus::Ok);
    EXPECT_EQ(memcmp(image.patterns, file.patterns, sizeof file.patterns), 0);
    EXPECT_EQ(image.paneHeightCount, 20);
    EXPECT_EQ(memcmp(image.paneHeights, file.heights, sizeof file.heights), 0);
    int16_t heightAt5192;
    // 8 + 12 * 432 = 5192, and 10 is the height of kind 0.
    memcpy(&heightAt5192, bytes.data() + 5192, 2);
    EXPECT_EQ(heightAt5192, 10) << "the heights follow the twelve patterns";
}

TEST(ScreenPatternFile, OlderFormCarriesTwelveHeightsAndTheOthersStay)
{
    std::vector<uint8_t> bytes = Bytes(SamplePatterns());
    // Both forms share the header and the patterns. The older one ends after twelve heights, at
    // 5192 + 12 * 2 = 5216 bytes, so cutting the newer file there is enough to make one.
    bytes.resize(kOldScreenPatternFileBytes);
    ScreenPatternFileImage image;
    ASSERT_EQ(ParseScreenPatternFile(bytes.data(), kOldScreenPatternFileBytes, &image).status, PatternFileStatus::Ok);
    EXPECT_EQ(image.paneHeightCount, 12);

    static SettingsImage settings;
    memset(&settings, 0, sizeof settings);
    // 77 is none of the sample's heights, so it marks those that applying the file must not write.
    for (int16_t& height : settings.paneHeights) height = 77;
    settings.currentPattern = 5;
    ApplyScreenPatternFile(image, &settings);
    for (int kind = 0; kind < 12; ++kind) EXPECT_EQ(settings.paneHeights[kind], 10 + kind);
    for (int kind = 12; kind < 20; ++kind) EXPECT_EQ(settings.paneHeights[kind], 77) << "kept";
    EXPECT_EQ(memcmp(settings.screenPatterns, image.patterns, sizeof image.patterns), 0);
    EXPECT_EQ(settings.currentPattern, 5) << "the file holds no current pattern";
}

TEST(ScreenPatternFile, RefusesWhatIsNoPatternFileAndChangesNothing)
{
    const std::vector<uint8_t> good = Bytes(SamplePatterns());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>*)> damage;
    };
    // The accepted sizes are 5216 and 5232, and 5220 fits neither. Bytes 4 to 7 form the second
    // header word; the cases set its last byte in one form and its first in the other, so testing
    // a single byte would not be enough.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>* b) { b->clear(); }},
        {"one byte short", [](std::vector<uint8_t>* b) { b->pop_back(); }},
        {"one byte more", [](std::vector<uint8_t>* b) { b->push_back(0); }},
        {"between the two forms", [](std::vector<uint8_t>* b) { b->resize(5220); }},
        {"another magic", [](std::vector<uint8_t>* b) { (*b)[0] = 4; }},
        {"the split table's magic", [](std::vector<uint8_t>* b) { (*b)[0] = 0x04; (*b)[2] = 0x16; }},
        {"second word not zero", [](std::vector<uint8_t>* b) { (*b)[7] = 1; }},
        {"second word not zero in the older form", [](std::vector<uint8_t>* b) { b->resize(5216); (*b)[4] = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(&bytes);
        ScreenPatternFileImage image;
        memset(&image, 0x5a, sizeof image);
        const PatternFileCheck check = ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image);
        EXPECT_EQ(check.status, PatternFileStatus::NotPatternFile);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&image)[100], 0x5a) << "nothing copied";
    }
}

TEST(ScreenPatternFile, RefusesValuesNoChartCanShowAndNamesThem)
{
    const std::vector<uint8_t> good = Bytes(SamplePatterns());
    struct Case {
        const char* name;
        int pattern, slot;
        std::function<void(ScreenPattern*, ChartSlot*)> damage;
        PatternFault fault;
    };
    // Pattern and slot are zero-based, as in the returned check. Hidden charts are checked like
    // shown ones. Kind 14 goes into paneKinds[11], which counts because the sample's pattern 2,
    // slot 2 uses 12 panes.
    const Case cases[] = {
        {"no chart", 4, 0, [](ScreenPattern* p, ChartSlot*) { p->chartCount = 0; }, PatternFault::ChartCount},
        {"four charts", 11, 0, [](ScreenPattern* p, ChartSlot*) { p->chartCount = 4; }, PatternFault::ChartCount},
        {"pane count 13", 2, 2, [](ScreenPattern*, ChartSlot* s) { s->paneCount = 13; }, PatternFault::PaneCount},
        {"no pane in a hidden chart", 0, 2, [](ScreenPattern*, ChartSlot* s) { s->paneCount = 0; }, PatternFault::PaneCount},
        {"pane kind 14", 2, 2, [](ScreenPattern*, ChartSlot* s) { s->paneKinds[11] = 14; }, PatternFault::PaneKind},
        {"negative pane kind", 7, 1, [](ScreenPattern*, ChartSlot* s) { s->paneKinds[0] = -1; }, PatternFault::PaneKind},
        {"group 124", 1, 0, [](ScreenPattern*, ChartSlot* s) { s->group = 124; }, PatternFault::Group},
        {"negative group in a hidden chart", 3, 1, [](ScreenPattern*, ChartSlot* s) { s->group = -1; }, PatternFault::Group},
        {"period 3", 9, 0, [](ScreenPattern*, ChartSlot* s) { s->period = 3; }, PatternFault::Period},
        {"even bar width", 5, 2, [](ScreenPattern*, ChartSlot* s) { s->barWidth = 4; }, PatternFault::BarWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        ScreenPattern* pattern = reinterpret_cast<ScreenPattern*>(bytes.data() + 8 + c.pattern * 432);
        c.damage(pattern, SlotIn(&bytes, c.pattern, c.slot));
        ScreenPatternFileImage image;
        memset(&image, 0x5a, sizeof image);
        const PatternFileCheck check = ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image);
        EXPECT_EQ(check.status, PatternFileStatus::BadContent);
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.pattern, c.pattern);
        // A wrong chart count concerns the pattern as a whole, so no chart index is expected with
        // it.
        if (c.fault != PatternFault::ChartCount) {
            EXPECT_EQ(check.chart, c.slot);
        }
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&image)[100], 0x5a) << "nothing copied";
    }
    // A kind beyond the panes in use is left over from removed panes.
    std::vector<uint8_t> bytes = good;
    // This slot keeps its default panes, fewer than 12, so index 11 is unused and even 99 passes.
    SlotIn(&bytes, 0, 0)->paneKinds[11] = 99;
    ScreenPatternFileImage image;
    EXPECT_EQ(ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image).status, PatternFileStatus::Ok);
}

TEST(ScreenPatternFile, RefusesPaneHeightsBeyondTheDialogsRange)
{
    for (int16_t height : {int16_t{-1}, int16_t{201}}) {
        PatternFile file = SamplePatterns();
        file.heights[7] = height;
        std::vector<uint8_t> bytes = Bytes(file);
        ScreenPatternFileImage image;
        const PatternFileCheck check = ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image);
        EXPECT_EQ(check.status, PatternFileStatus::BadContent) << height;
        EXPECT_EQ(check.fault, PatternFault::PaneHeight);
        // A height belongs to no pattern, so the pattern field carries the index of the height
        // instead.
        EXPECT_EQ(check.pattern, 7) << "the pane kind";
    }
    PatternFile file = SamplePatterns();
    for (int16_t& height : file.heights) height = 0;
    std::vector<uint8_t> bytes = Bytes(file);
    ScreenPatternFileImage image;
    EXPECT_EQ(ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image).status, PatternFileStatus::Ok)
        << "zero heights share the charts equally";
}

TEST(ScreenPatternFile, MessageNamesThePatternTheChartAndWhatIsWrong)
{
    char text[512];
    // The check counts from zero and the message from one: pattern 2, chart 1 is shown as 3 and 2.
    FormatPatternFileProblem(PatternFileCheck{PatternFileStatus::BadContent, PatternFault::Group, 2, 1}, text, sizeof text);
    std::string expected = std::string(kTextPatternFileBadContent);
    char where[128];
    // The message is nested: place and fault fill one text, which then fills the outer one. Using
    // the same constants here lets the wording change without breaking the test.
    snprintf(where, sizeof where, kTextPatternFileWhereChart, 3, 2, kTextFaultGroup);
    char full[512];
    snprintf(full, sizeof full, expected.c_str(), where);
    EXPECT_STREQ(text, full);
    FormatPatternFileProblem(PatternFileCheck{PatternFileStatus::BadContent, PatternFault::ChartCount, 11, 0}, text, sizeof text);
    // This fault has a text without a chart number; pattern 11 is shown as 12.
    snprintf(where, sizeof where, kTextPatternFileWherePattern, 12, kTextFaultChartCount);
    EXPECT_NE(strstr(text, where), nullptr);
}

TEST(ScreenPatternFile, NameWithoutItsEndIsCutNotRefused)
{
    std::vector<uint8_t> bytes = Bytes(SamplePatterns());
    // The name starts 4 bytes into a pattern, so pattern 6 has it at 8 + 2592 + 4 = 2604. Filling
    // its 32 bytes leaves no terminator.
    memset(bytes.data() + 8 + 6 * 432 + 4, 'N', 32);
    ScreenPatternFileImage image;
    ASSERT_EQ(ParseScreenPatternFile(bytes.data(), static_cast<int64_t>(bytes.size()), &image).status, PatternFileStatus::Ok);
    // The last of the 32 bytes becomes the terminator; without it strlen would run on into the
    // next fields.
    EXPECT_EQ(strlen(image.patterns[6].name), 31u);
}

}  // namespace

namespace {

class ScreenPatternFileOnDiskTest : public DataFolderTest {};

// Lets other operations through, so the failure comes at the write itself, and with a number the
// test can recognise.
int32_t FailEveryWrite(FileOperation operation, const char*, void*) { return operation == FileOperation::Write ? 29 : 0; }

TEST_F(ScreenPatternFileOnDiskTest, SavesLoadsBackAndReportsAFailedWrite)
{
    static SettingsImage settings;
    memset(&settings, 0, sizeof settings);
    InitDefaultScreenSettings(&settings);
    settings.screenPatterns[3].chartCount = 2;
    // Kind 13 lies beyond the older form's twelve heights, so getting 66 back also proves the
    // newer form was written.
    settings.paneHeights[13] = 66;
    ASSERT_EQ(WriteScreenPatternFile("patterns.dat", settings), 0);
    EXPECT_EQ(ReadBytes("patterns.dat").size(), 5232u);
    ScreenPatternFileImage image;
    const PatternFileRead read = ReadScreenPatternFile("patterns.dat", &image);
    EXPECT_EQ(read.error, 0);
    ASSERT_EQ(read.check.status, PatternFileStatus::Ok);
    EXPECT_EQ(image.patterns[3].chartCount, 2);
    EXPECT_EQ(image.paneHeights[13], 66);

    // A failing disk: the error comes back and the file stays as it was.
    const std::vector<uint8_t> before = ReadBytes("patterns.dat");
    // The settings must differ from the saved file, or a write that got through would go
    // unnoticed.
    settings.screenPatterns[3].chartCount = 3;
    InstallFileFault(FailEveryWrite, nullptr);
    EXPECT_EQ(WriteScreenPatternFile("patterns.dat", settings), 29);
    RemoveFileFault();
    EXPECT_EQ(ReadBytes("patterns.dat"), before);

    // Read errors and files of another size.
    EXPECT_EQ(ReadScreenPatternFile("missing.dat", &image).error, 2);
    WriteBytes("big.dat", std::vector<uint8_t>(6000, 0));
    const PatternFileRead big = ReadScreenPatternFile("big.dat", &image);
    // The read itself succeeds and the refusal is in the check, so a caller has to look at both.
    EXPECT_EQ(big.error, 0);
    EXPECT_EQ(big.check.status, PatternFileStatus::NotPatternFile);
}

}  // namespace
