// The group file: the current form as it stands and with another operand
// stride, the five older sizes, the code and name conversions, the fields
// that make a file damaged and the slots that may hold anything, the
// fall-back through the backups to the defaults, the rotating backups,
// time-back mode and the defaults of every group kind.
#include "analysis/GroupFile.h"

#include "GroupTestSupport.h"

#include "analysis/GroupFileTexts.h"
#include "analysis/GroupTextsTestTexts.h"
#include "observers/UiEventLog.h"
#include "stockdb/DamagedTableFileTexts.h"
#include "stockdb/SaveOutcome.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The current form is the memory image of GroupTable, so a change to the struct's layout changes
// the file size that these tests expect.
constexpr size_t kTableBytes = sizeof(GroupTable);

// Copies the value in the machine's own byte order, which works at an unaligned offset too. The
// width is that of T, so callers name int16_t where a bare literal would write four bytes. The
// offset is not checked against the buffer.
template <typename T>
void Put(Bytes& bytes, size_t offset, T value)
{
    memcpy(bytes.data() + offset, &value, sizeof value);
}

// A byte copy of the struct, padding included, so it can be compared with a file byte for byte.
Bytes ImageOf(const GroupTable& table)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&table);
    return Bytes(begin, begin + kTableBytes);
}

// A table in the current form: every group at its default, stride given.
std::unique_ptr<GroupTable> DefaultTable(uint32_t stride = kGroupOperandStride)
{
    auto table = std::make_unique<GroupTable>();
    table->version = 0x01000000;
    table->operandStride = stride;
    // Each group is built by the same BuildDefaultGroup that the tests later hold loaded groups
    // against, so a test only has to set the fields it is about.
    for (int g = 0; g < kGroupCount; ++g) BuildDefaultGroup(&table->groups[g], g);
    return table;
}

// An older file: header (version, stride) unless headerless, then records
// of recordBytes, each the start of a default group with a marker name.
Bytes OlderImage(size_t headerBytes, uint32_t stride, int records, size_t recordBytes)
{
    // The vector starts as zeros: the version in bytes 0 to 3 stays 0, and so do the bytes of a
    // record that the copy below does not reach.
    Bytes bytes(headerBytes + records * recordBytes);
    // A headerless image has no place for a stride, so the argument is ignored there.
    if (headerBytes) Put(bytes, 4, stride);
    for (int r = 0; r < records; ++r) {
        StockGroup group;
        BuildDefaultGroup(&group, r);
        snprintf(group.name, sizeof group.name, "old %d", r);
        // Records of 8,440 or 10,440 bytes take only the front of the struct, so this relies on
        // the older records having the same fields at the same offsets up to the members.
        memcpy(bytes.data() + headerBytes + r * recordBytes, &group, std::min(recordBytes, sizeof group));
    }
    return bytes;
}

// A fault hook: a value other than 0 makes the operation fail with that error, and 0 lets it go
// on. Only reads fail here, so finding and opening the file still work.
int32_t FailReads(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Read ? kErrorReadFault : 0;
}

// Where record r begins, for patching a field with Put. With an 8-byte header and 8,440-byte
// records, record 5 begins at 8 + 5 * 8440 = 42208.
size_t RecordOffset(size_t headerBytes, size_t recordBytes, int r) { return headerBytes + r * recordBytes; }

class GroupFileTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // The base SetUp has to run first, as this writes through g_groupTable. InitGroupsTest
        // frees these tables again.
        memset(g_groupTable, 0xAB, sizeof(GroupTable));   // whatever a load leaves alone shows
        stocks_ = {"1301", "2001", "3001", "7203"};
        for (const char* code : stocks_) AddStock(code, 1);
    }

    // Replaces grp.dat in the data folder and loads it. The result is 0 on success and -1 when the
    // file is refused.
    int Load(const Bytes& bytes)
    {
        WriteBytes("grp.dat", bytes);
        return LoadGroupFile(kGroupFile);
    }

    // The stocks the stock table knows. Codes such as 9999 and 8888 are left out of it, which the
    // purge test relies on.
    std::vector<const char*> stocks_;
};

TEST_F(GroupFileTest, TheCurrentFormLoadsAsItStandsAndIsNotRewritten)
{
    auto table = DefaultTable();
    table->groups[30].memberCount = 2;
    table->groups[30].members[0] = Code("7203");
    table->groups[30].members[1] = Code("1301");
    // Both codes lie above the stride of 91, so a conversion made by mistake would change them and
    // show in the comparison.
    table->groups[30].conditions[0] = Condition(120, kCompareGreater, 200);
    const Bytes image = ImageOf(*table);

    // 2001 is no member of group 30 in the file, so the load has to clear this bit. If it only
    // added bits, MembershipAgrees below would fail.
    SetMembershipBit(FindStockIndex(Code("2001")), 30);   // a bit of the table loaded before
    ASSERT_EQ(Load(image), 0);
    EXPECT_EQ(memcmp(g_groupTable, table.get(), kTableBytes), 0);
    EXPECT_EQ(ReadBytes("grp.dat"), image);
    EXPECT_TRUE(MembershipAgrees());
}

// A code is row * stride + column, so moving from stride 50 to 91 keeps row and column: 120 is 2 *
// 50 + 20 and becomes 2 * 91 + 20 = 202.
TEST_F(GroupFileTest, AnotherStrideIsConvertedAndTheFileRewritten)
{
    auto table = DefaultTable(50);
    StockGroup& group = table->groups[40];
    group.conditionCount = 2;
    group.conditions[0] = Condition(120, kCompareGreater, kOperandConstant, 5.0);
    // The left side names a group and must come through unchanged, while the right side, 167, is
    // row 3, column 17 and becomes 290. The two sides are thus converted independently.
    group.conditions[1] = Condition(kOperandFirstGroup + 3, kCompareMember, 3 * 50 + 17);
    group.conditions[2] = Condition(120, kCompareGreater, 120);   // beyond the count: left alone
    // Sort keys are operand codes too: 51 is row 1, column 1 and becomes 92.
    group.sortKey = 51;

    ASSERT_EQ(Load(ImageOf(*table)), 0);
    const StockGroup& loaded = g_groupTable->groups[40];
    EXPECT_EQ(loaded.conditions[0].left, 2 * 91 + 20);
    EXPECT_EQ(loaded.conditions[0].right, kOperandConstant);
    EXPECT_EQ(loaded.conditions[1].left, kOperandFirstGroup + 3);
    EXPECT_EQ(loaded.conditions[1].right, 3 * 91 + 17);
    EXPECT_EQ(loaded.conditions[2].left, 120);
    EXPECT_EQ(loaded.sortKey, 91 + 1);
    EXPECT_EQ(g_groupTable->groups[9].sortKey, kItemCloseChange) << "a code below the stride keeps its number";
    EXPECT_EQ(g_groupTable->groups[0].sortKey, kSortByCode) << "by code is not an operand";
    EXPECT_EQ(g_groupTable->operandStride, kGroupOperandStride);
    // The file on disk must equal the converted table, stride included. Otherwise the next load
    // would convert the same codes a second time.
    const Bytes written = ReadBytes("grp.dat");
    ASSERT_EQ(written.size(), kTableBytes);
    EXPECT_EQ(memcmp(written.data(), g_groupTable, kTableBytes), 0);
}

// One older form of the file. Header, record count and record size together give the file size by
// which the loader tells the forms apart.
struct OlderSizeCase {
    const char* name;
    size_t headerBytes;
    uint32_t stride;
    int records;
    size_t recordBytes;
    int convertedCode;    // what code 120 of record 5's condition becomes
};

TEST_F(GroupFileTest, EveryOlderSizeLoadsIntoTheCurrentFormAndIsRewritten)
{
    // The names give headerBytes + records * recordBytes, for example 8 + 88 * 8440 = 742728.
    // Without a header a stride of 50 is taken, so 120 becomes 202; with stride 40, 120 is row 3,
    // column 0 and becomes 273. The last two forms keep their codes although their header says 50.
    const OlderSizeCase cases[] = {
        {"472,640 bytes, no header: stride 50", 0, 0, 56, 8440, 2 * 91 + 20},
        {"472,648 bytes, stride 40 in the header", 8, 40, 56, 8440, 3 * 91 + 0},
        {"742,728 bytes, 88 records", 8, 50, 88, 8440, 2 * 91 + 20},
        {"918,728 bytes: codes as they stand", 8, 50, 88, 10440, 120},
        {"1,798,728 bytes: whole records", 8, 50, 88, 20440, 120},
    };
    for (const OlderSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = OlderImage(c.headerBytes, c.stride, c.records, c.recordBytes);
        const size_t record5 = RecordOffset(c.headerBytes, c.recordBytes, 5);
        // The type is spelled out because a plain 1 would be written as four bytes and run into
        // the field behind the count.
        Put<int16_t>(bytes, record5 + offsetof(StockGroup, conditionCount), 1);
        // Writes the left code of the first condition, which relies on left being the first field
        // of a condition.
        Put<int16_t>(bytes, record5 + offsetof(StockGroup, conditions), 120);
        // Wipes the result of the case before, so that a load which fills too little cannot pass
        // on old contents.
        memset(g_groupTable, 0xAB, sizeof(GroupTable));

        ASSERT_EQ(Load(bytes), 0);
        EXPECT_STREQ(g_groupTable->groups[0].name, "old 0");
        // The last record of the file checks that the loader steps by the older record size up to
        // the end.
        EXPECT_STREQ(g_groupTable->groups[c.records - 1].name, (std::string("old ") + std::to_string(c.records - 1)).c_str());
        EXPECT_EQ(g_groupTable->groups[5].conditions[0].left, c.convertedCode);
        // The file has fewer groups than the table. The first one past its end and the very last
        // one must be the built-in defaults, not the 0xAB filling.
        StockGroup expected;
        BuildDefaultGroup(&expected, c.records);
        EXPECT_EQ(memcmp(&g_groupTable->groups[c.records], &expected, sizeof expected), 0) << "the first group past the file";
        BuildDefaultGroup(&expected, kGroupCount - 1);
        EXPECT_EQ(memcmp(&g_groupTable->groups[kGroupCount - 1], &expected, sizeof expected), 0);
        EXPECT_EQ(g_groupTable->operandStride, kGroupOperandStride);
        EXPECT_EQ(ReadBytes("grp.dat").size(), kTableBytes);
    }
}

TEST_F(GroupFileTest, AnOlderHeaderStrideCountsOnlyWhereTheCodesAreConverted)
{
    // The two values lie just outside the accepted range of 1 to 91. The form with 8,440-byte
    // records needs the stride to convert its codes and is refused; the form with 20,440-byte
    // records never uses it and loads.
    for (uint32_t stride : {0u, kGroupOperandStride + 1}) {
        SCOPED_TRACE(stride);
        EXPECT_EQ(Load(OlderImage(8, stride, 56, 8440)), -1) << "codes of no known stride";
        EXPECT_EQ(Load(OlderImage(8, stride, 88, 20440)), 0) << "codes as they stand";
    }
}

TEST_F(GroupFileTest, MembersOfOlderRecords)
{
    // 8,440-byte records hold 2,000 codes: a larger count is no count such
    // a record had, and the file does not load.
    for (int count : {2000, 2001}) {
        SCOPED_TRACE(count);
        Bytes small = OlderImage(8, 50, 56, 8440);
        // 2,000 codes of four bytes fill 8,000 of the 8,440 bytes, so a member 2,001 would be read
        // from the record that follows.
        const size_t record = RecordOffset(8, 8440, 30) + offsetof(StockGroup, members);
        // The codes all differ, since a load drops repeated members and the count would no longer
        // be 2,000. Most of them are not in the stock table, so a plain load keeps members it does
        // not know.
        for (int m = 0; m < 2000; ++m) Put<uint32_t>(small, record + 4 * m, NumberToStockCode(m));
        Put<int32_t>(small, RecordOffset(8, 8440, 30) + offsetof(StockGroup, memberCount), count);
        memset(g_groupTable, 0xAB, sizeof(GroupTable));
        ASSERT_EQ(Load(small), count == 2000 ? 0 : -1);
        // After the refusal the count still reads as four bytes of 0xAB: the loader finds the bad
        // count before it touches the live table.
        EXPECT_EQ(g_groupTable->groups[30].memberCount, count == 2000 ? 2000 : static_cast<int32_t>(0xABABABAB));
    }

    // 10,440-byte records hold 16-bit numbers, widened with their sign.
    Bytes shorts = OlderImage(8, 50, 88, 10440);
    const size_t record = RecordOffset(8, 10440, 31);
    Put<int32_t>(shorts, record + offsetof(StockGroup, memberCount), 3);
    // Members lie two bytes apart here. Once widened, the first one is the plain number 1301, so
    // the list also goes through the change to packed codes.
    Put<int16_t>(shorts, record + offsetof(StockGroup, members), 1301);
    Put<int16_t>(shorts, record + offsetof(StockGroup, members) + 2, -1);
    Put<int16_t>(shorts, record + offsetof(StockGroup, members) + 4, 7203);
    ASSERT_EQ(Load(shorts), 0);
    const StockGroup& group = g_groupTable->groups[31];
    ASSERT_EQ(group.memberCount, 3);
    EXPECT_EQ(group.members[0], Code("1301"));
    // -1 widens to 0xFFFFFFFF and stays, as no code is made of it. In a file of the current form
    // the same value among the members counts as damage.
    EXPECT_EQ(group.members[1], 0xFFFFFFFFu);
    EXPECT_EQ(group.members[2], Code("7203"));
}

// The first member decides for the whole list: group 30 begins with the number 1301, so both
// members are packed; group 31 begins with a packed code, so its 7203 stays a number. Constants
// compared with the stock code are judged one by one.
TEST_F(GroupFileTest, NumericCodesBecomePackedOnlyWhenTheFirstMemberIsOne)
{
    auto table = DefaultTable();
    StockGroup& numeric = table->groups[30];
    numeric.memberCount = 2;
    numeric.members[0] = 1301;
    numeric.members[1] = 7203;
    StockGroup& packed = table->groups[31];
    packed.memberCount = 2;
    packed.members[0] = Code("1301");
    packed.members[1] = 7203;
    StockGroup& constants = table->groups[32];
    constants.conditionCount = 4;
    // The fraction is cut off before the number becomes a code: 5000.7 gives the code of 5000.
    constants.conditions[0] = Condition(kOperandStockCode, kCompareGreaterEqual, kOperandConstant, 5000.7);
    // Already a packed code, so it must not be packed again.
    constants.conditions[1] = Condition(kOperandStockCode, kCompareLess, kOperandConstant, Code("6000"));
    constants.conditions[2] = Condition(kOperandStockCode, kCompareLess, kOperandConstant, -3.0);
    // NaN is neither a number to pack nor a reason to refuse the file. It is checked with isnan
    // below because NaN never equals itself.
    constants.conditions[3] = Condition(kOperandStockCode, kCompareLess, kOperandConstant, NAN);
    // The fifth condition while conditionCount is 4: 17 would otherwise be a number to turn into a
    // code.
    constants.conditions[4] = Condition(kOperandStockCode, kCompareLess, kOperandConstant, 17.0);   // not in use

    ASSERT_EQ(Load(ImageOf(*table)), 0);
    EXPECT_EQ(Members(g_groupTable->groups[30]), "1301 7203");
    EXPECT_EQ(g_groupTable->groups[31].members[1], 7203u);
    const ExtractCondition* c = g_groupTable->groups[32].conditions;
    EXPECT_EQ(c[0].constant, static_cast<double>(Code("5000")));
    EXPECT_EQ(c[1].constant, static_cast<double>(Code("6000")));
    EXPECT_EQ(c[2].constant, -3.0) << "no code is made of a negative number";
    EXPECT_TRUE(std::isnan(c[3].constant));
    EXPECT_EQ(c[4].constant, 17.0);
}

TEST_F(GroupFileTest, UserGroupsWithTheirOldNumberedNamesAreRenamed)
{
    // Groups 104 and 105 are both user groups. The one with the old numbered name gets the current
    // default name, while a name the user chose must survive.
    auto table = DefaultTable();
    snprintf(table->groups[104].name, kGroupNameBytes, "%s", kExpectOldUserName);
    snprintf(table->groups[105].name, kGroupNameBytes, "%s", kExpectOwnName);
    ASSERT_EQ(Load(ImageOf(*table)), 0);
    EXPECT_STREQ(g_groupTable->groups[104].name, kExpectGroupUser1);
    EXPECT_STREQ(g_groupTable->groups[105].name, kExpectOwnName);
}

TEST_F(GroupFileTest, UnusedSlotsMayHoldAnythingAndACodeListedTwiceKeepsItsFirstPlace)
{
    auto table = DefaultTable();
    StockGroup& slots = table->groups[40];
    slots.conditionCount = 1;
    slots.conditions[0] = Condition(Item(0, 0), kCompareGreater, kOperandConstant, 5.0);
    // A left code, comparison and right code that would make the file damaged in a slot in use.
    // Slots at or past conditionCount must be neither checked nor changed.
    for (int k = 1; k < kMaxConditions; ++k) slots.conditions[k] = Condition(30000, 40, -77, NAN);
    slots.memberCount = 1;
    slots.members[0] = Code("7203");
    // The same holds for members at or past memberCount: 0xFFFFFFFF is no stock code, yet it is
    // allowed here.
    std::fill(slots.members + 1, slots.members + kMaxGroupMembers, 0xFFFFFFFFu);
    memset(&table->groups[41], 0, sizeof(StockGroup));   // a group never used
    StockGroup& twice = table->groups[42];
    twice.memberCount = 4;
    twice.members[0] = Code("7203");
    twice.members[1] = Code("1301");
    twice.members[2] = Code("7203");
    twice.members[3] = Code("2001");

    ASSERT_EQ(Load(ImageOf(*table)), 0);
    // Comparing bytes rather than fields lets the NaN constants count as equal, and shows that the
    // load did not tidy the unused slots.
    EXPECT_EQ(memcmp(&g_groupTable->groups[40], &table->groups[40], sizeof(StockGroup)), 0);
    EXPECT_EQ(memcmp(&g_groupTable->groups[41], &table->groups[41], sizeof(StockGroup)), 0);
    // The second 7203 is dropped and 2001 moves up, so the list 7203, 1301, 7203, 2001 keeps its
    // order and shrinks to three.
    EXPECT_EQ(Members(g_groupTable->groups[42]), "7203 1301 2001");
}

TEST_F(GroupFileTest, AFileOfAnUnknownSizeOrAnUnreadableOneLeavesTheTableAlone)
{
    const Bytes before(reinterpret_cast<const uint8_t*>(g_groupTable),
                       reinterpret_cast<const uint8_t*>(g_groupTable) + kTableBytes);
    // One byte short of the current form is already an unknown size; there is no attempt to read
    // the groups that would fit.
    Bytes unknown(kTableBytes - 1);
    EXPECT_EQ(Load(unknown), -1);
    EXPECT_EQ(ReadBytes("grp.dat"), unknown) << "the file stays as it is";
    Remove("grp.dat");
    EXPECT_EQ(LoadGroupFile(kGroupFile), -1);

    // The file itself is good, so the failure below can only come from the read fault.
    WriteBytes("grp.dat", ImageOf(*DefaultTable()));
    InstallFileFault(FailReads, nullptr);
    EXPECT_EQ(LoadGroupFile(kGroupFile), -1);
    RemoveFileFault();
    EXPECT_EQ(memcmp(g_groupTable, before.data(), kTableBytes), 0);
}

// ------------------------------------------------------------ start-up and saving

// Counts the files written over grp.dat (each write ends in a replace).
struct MainFileWrites {
    int count = 0;
    // Static, so that it fits the plain function pointer of InstallFileFault; the counter comes in
    // through context and must live until the fault is removed. It returns 0, so it watches
    // operations without stopping them.
    static int32_t Record(FileOperation operation, const char* path, void* context)
    {
        if (operation == FileOperation::Replace && path && strcmp(path, "grp.dat") == 0)
            ++static_cast<MainFileWrites*>(context)->count;
        return 0;
    }
};

// Fails the last step of a write, the replace, and only for grp.dat. The old grp.dat therefore
// keeps its contents, and writes to the backups are not hindered.
int32_t FailMainFileWrite(FileOperation operation, const char* path, void*)
{
    return operation == FileOperation::Replace && path && strcmp(path, "grp.dat") == 0 ? kErrorWriteFault : 0;
}

class InitGroupsTest : public GroupFileTest {
protected:
    void SetUp() override
    {
        GroupFileTest::SetUp();
        // InitGroups is to be tested as at program start, with no tables there. Until a test has
        // called it, g_groupTable must not be used.
        FreeGroupTables();
        g_stockTableRebuilt = false;
    }
    void TearDown() override
    {
        // The flag is global and would otherwise make the next test's InitGroups purge its groups.
        g_stockTableRebuilt = false;
        GroupFileTest::TearDown();
    }
    // Group 30 of the live table named as Marked names it.
    static void Rename(const char* name)
    {
        // Clears the whole field first: the tests compare whole files with Marked, and remains of
        // a longer name behind the terminator would make them differ.
        memset(g_groupTable->groups[30].name, 0, kGroupNameBytes);
        snprintf(g_groupTable->groups[30].name, kGroupNameBytes, "%s", name);
    }
    // A table whose group 30 names itself, as a file.
    static Bytes Marked(const char* name)
    {
        auto table = DefaultTable();
        memset(table->groups[30].name, 0, kGroupNameBytes);
        snprintf(table->groups[30].name, kGroupNameBytes, "%s", name);
        return ImageOf(*table);
    }
};

// Candidates are tried in the order grp.dat, grp01, grp02, grp03. The first two have sizes that
// fit no form, so grp02 wins and grp03 is not considered.
TEST_F(InitGroupsTest, AMissingMainFileIsTakenFromTheFirstBackupThatLoads)
{
    PlatformCreateFolder("BACKUP");
    WriteBytes("grp.dat", Bytes(1000, 1));                 // of no known size
    WriteBytes("BACKUP/grp01.dat", Bytes(472000, 2));      // neither
    WriteBytes("BACKUP/grp02.dat", Marked("second"));
    WriteBytes("BACKUP/grp03.dat", Marked("third"));
    MainFileWrites writes;
    InstallFileFault(MainFileWrites::Record, &writes);

    ASSERT_TRUE(InitGroups());
    RemoveFileFault();
    EXPECT_STREQ(g_groupTable->groups[30].name, "second");
    // grp.dat equals the backup byte for byte, so a table taken from a backup reaches the disk
    // without members added to its automatic groups.
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("second"));
    EXPECT_EQ(writes.count, 1) << "a backup that did not load was never copied over grp.dat";
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(InitGroupsTest, WithoutAnyUsableFileTheDefaultsAreWrittenWithTheirBackups)
{
    ASSERT_TRUE(InitGroups());
    auto defaults = DefaultTable();
    EXPECT_STREQ(g_groupTable->groups[24].name, defaults->groups[24].name);
    // The automatic groups are filled before the defaults are saved: the comparison of the file
    // with the live table below includes these members.
    EXPECT_EQ(Members(g_groupTable->groups[0]), "1301 2001 3001 7203") << "the automatic groups were extracted";
    const Bytes written = ReadBytes("grp.dat");
    ASSERT_EQ(written.size(), kTableBytes);
    EXPECT_EQ(memcmp(written.data(), g_groupTable, kTableBytes), 0);
    // No backup existed, so the first save fills all three places with the same contents instead
    // of leaving two of them empty.
    for (const char* backup : {"BACKUP/grp01.dat", "BACKUP/grp02.dat", "BACKUP/grp03.dat"})
        EXPECT_EQ(ReadBytes(backup), written) << backup;
    EXPECT_TRUE(MembershipAgrees());
}

// 9999 and 8888 are not in the stock table and go, while 7203 stays and moves to the front.
// Without the flag a load keeps unknown codes.
TEST_F(InitGroupsTest, ARebuiltStockTablePurgesTheManualGroups)
{
    auto table = DefaultTable();
    table->groups[30].memberCount = 3;
    table->groups[30].members[0] = Code("9999");
    table->groups[30].members[1] = Code("7203");
    table->groups[30].members[2] = Code("8888");
    WriteBytes("grp.dat", ImageOf(*table));
    g_stockTableRebuilt = true;
    ASSERT_TRUE(InitGroups());
    EXPECT_EQ(Members(g_groupTable->groups[30]), "7203");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(InitGroupsTest, TimeBackModeReadsItsCopyOrIsSwitchedOff)
{
    WriteBytes("grp.dat", Marked("main"));
    WriteBytes("grptb.dat", Marked("past"));
    // Has to be set before InitGroups, which chooses between grptb.dat and grp.dat by it.
    g_settings.timeBackMode = 1;
    ASSERT_TRUE(InitGroups());
    EXPECT_STREQ(g_groupTable->groups[30].name, "past");
    EXPECT_EQ(g_settings.timeBackMode, 1);

    // Saving in the mode writes the copy alone; forced, the main file.
    Rename("changed");
    EXPECT_EQ(SaveGroups(false), 0);
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("main"));
    EXPECT_EQ(ReadBytes("grptb.dat"), Marked("changed"));
    // A save in time-back mode leaves the backups alone as well, so past data never gets into the
    // rotation.
    EXPECT_FALSE(Exists("BACKUP/grp01.dat"));
    EXPECT_EQ(SaveGroups(true), 0);
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("changed"));

    FreeGroupTables();
    Remove("grptb.dat");
    ASSERT_TRUE(InitGroups());
    // With the copy gone the name can only come from grp.dat, where the forced save put it. The
    // mode is switched off, so that later saves go to the main file again.
    EXPECT_STREQ(g_groupTable->groups[30].name, "changed");
    EXPECT_EQ(g_settings.timeBackMode, 0);
}

TEST_F(InitGroupsTest, EachSaveRotatesTheBackupsAndAFailedMainWriteIsReportedAndTurnsNone)
{
    WriteBytes("grp.dat", Marked("first"));
    ASSERT_TRUE(InitGroups());
    EXPECT_EQ(SaveGroups(false), 0);
    for (const char* backup : {"BACKUP/grp01.dat", "BACKUP/grp02.dat", "BACKUP/grp03.dat"})
        EXPECT_EQ(ReadBytes(backup), Marked("first")) << "made from the table: " << backup;
    // After the first save all three backups hold "first". Saving "second" gives second, first,
    // first; saving "third" gives third, second, first, with grp01 the newest.
    for (const char* name : {"second", "third"}) {
        Rename(name);
        EXPECT_EQ(SaveGroups(false), 0);
    }
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("third"));
    EXPECT_EQ(ReadBytes("BACKUP/grp01.dat"), Marked("third"));
    EXPECT_EQ(ReadBytes("BACKUP/grp02.dat"), Marked("second"));
    EXPECT_EQ(ReadBytes("BACKUP/grp03.dat"), Marked("first"));

    Rename("fourth");
    InstallFileFault(FailMainFileWrite, nullptr);
    // The main file is written before the backups turn. If they turned first, each failed save
    // would push out the oldest good copy.
    EXPECT_EQ(SaveGroups(false), kErrorWriteFault);
    RemoveFileFault();
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("third"));
    EXPECT_EQ(ReadBytes("BACKUP/grp01.dat"), Marked("third")) << "the oldest backup is not dropped for nothing";
    EXPECT_EQ(ReadBytes("BACKUP/grp03.dat"), Marked("first"));
}

// ------------------------------------------------------------ a bad grp.dat

// The bad files a start may meet: cut in the middle (the groups that lie
// whole in it are still lost to the loader), longer than any form, and
// bytes of no group file at all.
struct BadGroupFile {
    const char* what;
    Bytes bytes;
};

// The bytes are the same at each call, as the random ones come from a generator with a fixed seed.
// Tests can therefore compare a kept file with a fresh call.
std::vector<BadGroupFile> BadGroupFiles()
{
    Bytes cut = ImageOf(*DefaultTable());
    cut.resize(cut.size() / 2);
    Bytes longer = ImageOf(*DefaultTable());
    longer.resize(longer.size() + 100, 0x11);
    Bytes random(50000);
    uint32_t state = 12345;
    for (uint8_t& byte : random) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<uint8_t>(state >> 16);
    }
    return {{"cut in the middle", cut}, {"of the wrong size", longer}, {"random bytes", random}};
}

// The name carries the time of the clock that FixClockForKeptCopies sets in SetUp. With a running
// clock the tests could not know it.
constexpr char kKeptGroupFile[] = "grp_damaged_20261215_180000.dat";

class BadGroupFileTest : public InitGroupsTest {
protected:
    void SetUp() override
    {
        InitGroupsTest::SetUp();
        FixClockForKeptCopies();
        ResetUiEventLog();
    }
    // Joins the two parts of a message as the user sees it. Only the tail is used as a format,
    // with one string argument; a head that holds a number must be formatted by the caller first.
    static std::string Told(const char* head, const char* tail, const char* argument)
    {
        char text[1024];
        snprintf(text, sizeof text, tail, argument);
        return std::string(head) + text;
    }
};

TEST_F(BadGroupFileTest, IsKeptAsideAndTheNewestBackupThatLoadsTakesItsPlace)
{
    for (const BadGroupFile& bad : BadGroupFiles()) {
        SCOPED_TRACE(bad.what);
        // The round before left its tables in place; each round has to begin like a program start.
        FreeGroupTables();
        ResetUiEventLog();
        PlatformCreateFolder("BACKUP");
        WriteBytes("grp.dat", bad.bytes);
        WriteBytes("BACKUP/grp01.dat", Bytes(3000, 7));   // does not load
        WriteBytes("BACKUP/grp02.dat", Marked("second"));
        WriteBytes("BACKUP/grp03.dat", Marked("third"));

        ASSERT_TRUE(InitGroups());
        EXPECT_STREQ(g_groupTable->groups[30].name, "second");
        EXPECT_EQ(ReadBytes(kKeptGroupFile), bad.bytes) << "the bad file is kept as it was";
        EXPECT_EQ(ReadBytes("grp.dat"), Marked("second"));
        EXPECT_EQ(ReadBytes("BACKUP/grp03.dat"), Marked("third")) << "the backups stay";
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
        char head[512];
        // The number in the message is that of the backup taken, here 2, not the count of backups
        // tried.
        snprintf(head, sizeof head, kTextGroupsFromBackup, 2);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), Told(head, kTextDamagedFileKept, kKeptGroupFile));
        // The message shows the path with a backslash, although the tests name the file with a
        // slash.
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("(BACKUP\\grp02.dat)"), std::string::npos);
        EXPECT_TRUE(MembershipAgrees());
        // Otherwise the next round's bad file would be kept under a name ending in _2, and the
        // check would read the old copy.
        Remove(kKeptGroupFile);
    }
}

TEST_F(BadGroupFileTest, WithoutABackupTheDefaultsAreWrittenAndTheBadFileIsKept)
{
    for (const BadGroupFile& bad : BadGroupFiles()) {
        SCOPED_TRACE(bad.what);
        FreeGroupTables();
        ResetUiEventLog();
        WriteBytes("grp.dat", bad.bytes);

        ASSERT_TRUE(InitGroups());
        EXPECT_STREQ(g_groupTable->groups[24].name, DefaultTable()->groups[24].name);
        EXPECT_EQ(ReadBytes(kKeptGroupFile), bad.bytes);
        const Bytes written = ReadBytes("grp.dat");
        ASSERT_EQ(written.size(), kTableBytes);
        EXPECT_EQ(memcmp(written.data(), g_groupTable, kTableBytes), 0);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage),
                  Told(kTextGroupsFromDefaults, kTextDamagedFileKept, kKeptGroupFile));
        Remove(kKeptGroupFile);
        // Writing the defaults also made backups. Left in place, they would be loaded in the next
        // round, which would then no longer test the defaults.
        Remove("BACKUP/grp01.dat");
        Remove("BACKUP/grp02.dat");
        Remove("BACKUP/grp03.dat");
    }
}

TEST_F(BadGroupFileTest, SecondsApartOrNotNoKeptCopyIsEverReplaced)
{
    const std::vector<BadGroupFile> bad = BadGroupFiles();
    // The kept copies are not removed between the starts and the clock stands still, so all three
    // want the same name. The second and third must move on to _2 and _3.
    for (const BadGroupFile& file : bad) {
        FreeGroupTables();
        WriteBytes("grp.dat", file.bytes);
        ASSERT_TRUE(InitGroups());
    }
    EXPECT_EQ(ReadBytes(kKeptGroupFile), bad[0].bytes);
    EXPECT_EQ(ReadBytes("grp_damaged_20261215_180000_2.dat"), bad[1].bytes);
    EXPECT_EQ(ReadBytes("grp_damaged_20261215_180000_3.dat"), bad[2].bytes);
}

TEST_F(BadGroupFileTest, ABadFileThatCannotBeMovedIsNeverWrittenOver)
{
    const Bytes bad = BadGroupFiles()[0].bytes;
    PlatformCreateFolder("BACKUP");
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with a backup" : "without a backup");
        FreeGroupTables();
        ResetUiEventLog();
        WriteBytes("grp.dat", bad);
        if (backup) WriteBytes("BACKUP/grp01.dat", Marked("first"));
        else Remove("BACKUP/grp01.dat");
        // Keeping the bad file aside needs a rename. When that fails, InitGroups still succeeds
        // with a table in memory but has to leave grp.dat as it is.
        InstallFileFault(FailRenames, nullptr);
        ASSERT_TRUE(InitGroups());
        RemoveFileFault();
        EXPECT_STREQ(g_groupTable->groups[30].name, backup ? "first" : DefaultTable()->groups[30].name);
        EXPECT_EQ(ReadBytes("grp.dat"), bad);
        // The fault is already removed, so the write would succeed now. The refusal comes from
        // what the program remembers of the start, and kNothingSaved tells it from a write error.
        EXPECT_EQ(SaveGroups(false), kNothingSaved);
        EXPECT_EQ(ReadBytes("grp.dat"), bad) << "nor by the exit's save";
        EXPECT_EQ(g_uiEventLog.messages, 1);
        char tail[512];
        // The text takes the error number first and the file name second.
        snprintf(tail, sizeof tail, kTextDamagedFileNotKept, static_cast<int>(kErrorAccessDenied), "grp.dat");
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(tail), std::string::npos);
    }
}

TEST_F(BadGroupFileTest, AMissingOrEmptyFileIsNoDamage)
{
    PlatformCreateFolder("BACKUP");
    WriteBytes("BACKUP/grp01.dat", Marked("first"));
    // The first start puts the backup in place of the empty file, so the second round has to
    // remove grp.dat again. The log is not reset in between, so its count of 0 covers both starts.
    for (bool empty : {true, false}) {
        FreeGroupTables();
        if (empty) WriteBytes("grp.dat", Bytes{});
        else Remove("grp.dat");
        ASSERT_TRUE(InitGroups());
        EXPECT_STREQ(g_groupTable->groups[30].name, "first");
        EXPECT_EQ(g_uiEventLog.messages, 0);
        EXPECT_FALSE(Exists(kKeptGroupFile));
    }
}

// Every field a record of grp.dat holds, each spoilt alone in a file of
// the right size: the file is damaged, kept aside and replaced by the
// newest backup, with one message.
struct SpoiltField {
    const char* what;
    void (*spoil)(GroupTable& table);
};

// Group 40 is a manual group whose default has neither conditions nor members, so each entry below
// has to raise the count itself.
StockGroup& Spoilt(GroupTable& table) { return table.groups[40]; }

// Each entry but the last starts from a good table and breaks a single rule, so a check dropped
// from the loader shows under its own name. The lambdas capture nothing, as they must convert to
// plain function pointers.
const SpoiltField kSpoiltFields[] = {
    {"the operand stride 0", [](GroupTable& t) { t.operandStride = 0; }},
    {"an operand stride above the current one", [](GroupTable& t) { t.operandStride = kGroupOperandStride + 1; }},
    {"a name without its end", [](GroupTable& t) { memset(Spoilt(t).name, 'x', kGroupNameBytes); }},
    {"automatic neither 0 nor 1", [](GroupTable& t) { Spoilt(t).automatic = 7; }},
    {"a condition count above 20", [](GroupTable& t) { Spoilt(t).conditionCount = kMaxConditions + 1; }},
    {"a negative condition count", [](GroupTable& t) { Spoilt(t).conditionCount = -1; }},
    {"a left code beyond the operand table",
     [](GroupTable& t) {
         // The count puts slot 0 in use. With a count of 0 the bad code would be allowed, as
         // unused slots may hold anything.
         Spoilt(t).conditionCount = 1;
         Spoilt(t).conditions[0] = Condition(kItemOperandCodes, kCompareGreater, kOperandConstant, 1.0);
     }},
    {"a comparison beyond the known ones",
     [](GroupTable& t) {
         Spoilt(t).conditionCount = 1;
         Spoilt(t).conditions[0] = Condition(Item(0, 0), kComparisonCount, kOperandConstant, 1.0);
     }},
    {"an unknown right code beside a number",
     [](GroupTable& t) {
         // Slot 1 is spoilt and slot 0 left at its default, so the check has to go through all the
         // slots in use. The same -77 is accepted in an unused slot.
         Spoilt(t).conditionCount = 2;
         Spoilt(t).conditions[1] = Condition(Item(0, 0), kCompareGreater, -77);
     }},
    {"a signal kind beyond 8", [](GroupTable& t) { Spoilt(t).signalKind = kLastGroupSignalKind + 1; }},
    {"an unknown sort key", [](GroupTable& t) { Spoilt(t).sortKey = kItemOperandCodes; }},
    {"a sort order neither 0 nor 1", [](GroupTable& t) { Spoilt(t).sortOrder = 2; }},
    {"an operand flag neither 0 nor 1", [](GroupTable& t) { Spoilt(t).markOperandFlags[2] = 3; }},
    {"a colour with bits above blue", [](GroupTable& t) { Spoilt(t).color = 0x01000000; }},
    {"a member count above 5000", [](GroupTable& t) { Spoilt(t).memberCount = kMaxGroupMembers + 1; }},
    {"a negative member count", [](GroupTable& t) { Spoilt(t).memberCount = -4; }},
    {"a member that is no stock code",
     [](GroupTable& t) {
         Spoilt(t).memberCount = 2;
         // The first member is good, so looking only at the start of the list would miss the bad
         // one.
         Spoilt(t).members[0] = Code("7203");
         Spoilt(t).members[1] = 0xFFFFFFFFu;
     }},
    {"random bytes",
     [](GroupTable& t) {
         // The size is right here, unlike with the random bytes of BadGroupFiles, so only the
         // checks of the fields can refuse this file.
         uint32_t state = 987654321;
         for (uint8_t& byte : std::span(reinterpret_cast<uint8_t*>(&t), sizeof t)) {
             state = state * 1103515245u + 12345u;
             byte = static_cast<uint8_t>(state >> 16);
         }
     }},
};

TEST_F(BadGroupFileTest, AFieldThatTheProgramNeverWritesMakesTheFileDamaged)
{
    PlatformCreateFolder("BACKUP");
    for (const SpoiltField& field : kSpoiltFields) {
        SCOPED_TRACE(field.what);
        FreeGroupTables();
        ResetUiEventLog();
        auto table = DefaultTable();
        field.spoil(*table);
        const Bytes bad = ImageOf(*table);
        WriteBytes("grp.dat", bad);
        WriteBytes("BACKUP/grp01.dat", Marked("first"));

        ASSERT_TRUE(InitGroups());
        // The default name of group 30 would show that the damaged table was accepted, or that the
        // backup was passed over.
        EXPECT_STREQ(g_groupTable->groups[30].name, "first");
        EXPECT_EQ(ReadBytes(kKeptGroupFile), bad) << "the damaged file is kept as it was";
        EXPECT_EQ(ReadBytes("grp.dat"), Marked("first"));
        EXPECT_EQ(g_uiEventLog.messages, 1);
        char head[512];
        snprintf(head, sizeof head, kTextGroupsFromBackup, 1);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), Told(head, kTextDamagedFileKept, kKeptGroupFile));
        EXPECT_TRUE(MembershipAgrees());
        Remove(kKeptGroupFile);
    }
}

TEST_F(BadGroupFileTest, ABackupWithAFieldThatTheProgramNeverWritesIsPassedOver)
{
    // There is no grp.dat at all, so the choice lies between the two backups. Backups go through
    // the same field checks as the main file.
    PlatformCreateFolder("BACKUP");
    auto spoilt = DefaultTable();
    Spoilt(*spoilt).sortOrder = 2;
    WriteBytes("BACKUP/grp01.dat", ImageOf(*spoilt));
    WriteBytes("BACKUP/grp02.dat", Marked("second"));
    ASSERT_TRUE(InitGroups());
    EXPECT_STREQ(g_groupTable->groups[30].name, "second");
    EXPECT_EQ(ReadBytes("grp.dat"), Marked("second"));
    // Restoring from grp02 does not count as a save: the backups are not turned, and even the one
    // that failed keeps its bytes.
    EXPECT_EQ(ReadBytes("BACKUP/grp01.dat"), ImageOf(*spoilt)) << "a backup is never written over";
}

// ------------------------------------------------------------ defaults

struct DefaultCase {
    int g;
    const char* name;
    uint16_t automatic, mask;
    int16_t conditions, left, comparison;
    uint16_t sortKey, sortOrder;
    uint32_t flags;   // bit k = markOperandFlags[k]
};

// Packs the flags into one number, bit k for flag k; any value other than 0 counts as set. Flags 3
// to 6 give 0x08 + 0x10 + 0x20 + 0x40 = 0x78.
uint32_t FlagBits(const StockGroup& group)
{
    uint32_t bits = 0, bit = 1;
    for (uint32_t flag : group.markOperandFlags) {
        if (flag) bits |= bit;
        bit <<= 1;
    }
    return bits;
}

TEST(GroupDefaults, EveryKindOfGroup)
{
    // The rows include the ends of the runs: 24 and 103 for the numbered groups, 104 and 123 for
    // the user groups. Group 8 takes market bit 0x0080 alone, and the mask 0xFF7F of the later
    // groups leaves out just that bit. The flags of 20 and 23, 0x08 and 0x40, are also part of the
    // 0x78 of group 19.
    const DefaultCase cases[] = {
        {0, kExpectGroupAll, 1, 0xFFFF, 0, 0, 0, kSortByCode, 0, 0},
        {1, kExpectGroupPrime, 1, 0x0100, 0, 0, 0, kSortByCode, 0, 0},
        {8, nullptr, 1, 0x0080, 0, 0, 0, kSortByCode, 0, 0},
        {9, kExpectGroupUpRanking, 1, 0xFF7F, 0, 0, 0, 2, 1, 0},
        {10, nullptr, 1, 0xFF7F, 0, 0, 0, 2, 0, 0},
        {11, nullptr, 1, 0xFF7F, 0, 0, 0, 3, 1, 0},
        {12, nullptr, 1, 0xFF7F, 0, 0, 0, 4, 1, 0},
        {14, nullptr, 1, 0xFF7F, 0, 0, 0, 23, 0, 0},
        {15, kExpectGroupMonitor, 1, 0xFFFF, 1, -200, 7, kSortByCode, 0, 0x07},
        {18, nullptr, 1, 0xFFFF, 1, -203, 7, kSortByCode, 0, 0x04},
        {19, nullptr, 1, 0xFF7F, 1, -300, 0, kSortByCode, 0, 0x78},
        {20, kExpectGroupShortBuy, 1, 0xFF7F, 1, -301, 0, kSortByCode, 0, 0x08},
        {23, nullptr, 1, 0xFF7F, 1, -304, 0, kSortByCode, 0, 0x40},
        {24, kExpectGroupNumbered1, 0, 0xFF7F, 0, 0, 0, kSortByCode, 0, 0},
        {103, kExpectGroupNumbered80, 0, 0xFF7F, 0, 0, 0, kSortByCode, 0, 0},
        {104, kExpectGroupUser1, 0, 0xFF7F, 0, 0, 0, kSortByCode, 0, 0},
        {123, kExpectGroupUser20, 0, 0xFF7F, 0, 0, 0, kSortByCode, 0, 0},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.g));
        StockGroup group;
        // Filled with a pattern first, so that a field BuildDefaultGroup forgets to set cannot
        // pass as 0.
        memset(&group, 0x5A, sizeof group);
        BuildDefaultGroup(&group, c.g);
        if (c.name) {
            EXPECT_STREQ(group.name, c.name);
        }
        EXPECT_EQ(group.automatic, c.automatic);
        EXPECT_EQ(group.marketMask, c.mask);
        EXPECT_EQ(group.conditionCount, c.conditions);
        EXPECT_EQ(group.conditions[0].left, c.left);
        EXPECT_EQ(group.conditions[0].comparison, c.comparison);
        // The right code is the same in each row, even where the group has no condition.
        EXPECT_EQ(group.conditions[0].right, kItemPriceAverage);
        EXPECT_EQ(group.sortKey, c.sortKey);
        EXPECT_EQ(group.sortOrder, c.sortOrder);
        EXPECT_EQ(FlagBits(group), c.flags);
        EXPECT_EQ(group.signalKind, 0u);
        EXPECT_EQ(group.memberCount, 0);
        EXPECT_EQ(group.color, 0u);
    }
}

TEST_F(GroupFileTest, AResetTakesTheFactoryFileOnlyWhenItHasTheCurrentSize)
{
    PlatformCreateFolder("DEFAULTDATA");
    auto factory = DefaultTable();
    snprintf(factory->groups[50].name, kGroupNameBytes, "factory");
    WriteBytes("DEFAULTDATA/grp.dat", ImageOf(*factory));
    // ResetGroup is called from a folder other than the data root, so it must find DEFAULTDATA by
    // itself and then return to where it was.
    ASSERT_TRUE(PlatformSetCurrentFolder("DAY"));
    ResetGroup(g_groupTable, 50);
    char folder[kMaxPathBytes];
    ASSERT_TRUE(PlatformGetCurrentFolder(folder, sizeof folder));
    EXPECT_NE(std::string(folder).find("DAY"), std::string::npos) << "the current folder is put back";
    // The relative paths used below count from the data root again.
    MakeDataRootCurrent();
    EXPECT_EQ(memcmp(&g_groupTable->groups[50], &factory->groups[50], sizeof(StockGroup)), 0);

    Bytes shorter = ImageOf(*factory);
    // One byte less, at the very end: group 50 still lies whole in the file, yet the wrong size
    // rules out the entire file. The second reset also has to replace the name "factory" left by
    // the first.
    shorter.pop_back();
    WriteBytes("DEFAULTDATA/grp.dat", shorter);
    ResetGroup(g_groupTable, 50);
    EXPECT_EQ(memcmp(&g_groupTable->groups[50], &DefaultTable()->groups[50], sizeof(StockGroup)), 0);
}

// The row is the code divided by the old stride and the column is the remainder: 120 at stride 50
// is row 2, column 20, hence 2 * 91 + 20 = 202. Row 0 keeps its number, and negative codes are not
// operands of the table, so even -250 stays.
TEST(GroupOperandStride, ConvertOperandCode)
{
    EXPECT_EQ(ConvertOperandCode(120, 50), 202);
    EXPECT_EQ(ConvertOperandCode(49, 50), 49);
    EXPECT_EQ(ConvertOperandCode(-2, 50), -2);
    EXPECT_EQ(ConvertOperandCode(-250, 50), -250);
    EXPECT_EQ(ConvertOperandCode(120, 0), 120) << "a stride of 0 divides nothing";
    // The result is 2981797, so it must be range-checked before it is stored in a 16-bit field;
    // cut to 16 bits it could look like a valid code.
    EXPECT_EQ(ConvertOperandCode(32767, 1), 32767 * 91) << "wider than 16 bits: the caller finds it unknown";
}

}  // namespace
