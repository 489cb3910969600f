// The whole start-up in this process, on data folders made by the tests:
// the shown main window with every table loaded and the resources read;
// missing base files that end the start with the notice and change
// nothing; a second start that raises the first; and a close whose saves
// are read back unchanged by the next start.
#include "analysis/AdvanceDecline.h"
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/MessageLoopTexts.h"
#include "app/MessageLoop_win.h"
#include "app/DataFolderLockTexts.h"
#include "app/StartupTexts.h"
#include "app/Startup_win.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/DataServiceCalls.h"
#include "chart/SharedGdi_win.h"
#include "chart/TimeBack.h"
#include "chart/UiWords.h"
#include "demodata/DemoMarket.h"
#include "online/Version_win.h"
#include "platform/Cp932_win.h"
#include "platform/FolderLock_win.h"
#include "platform/FileErrorsTexts.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include "StartupFolder.h"
#include "StartupProcess_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The program keeps its texts as CP932 bytes, while the expected ones here are wide literals.
// Converting before comparing keeps the checks independent of this source's narrow encoding.
std::wstring Wide(const char* cp932) { return WideFromCp932(cp932); }

// The start keeps its state in globals of this process, so a start left standing would leak into
// the next test. SetUp lays out a fresh folder under root_, and TearDown undoes the window,
// resources and tables even when a test failed or ended early.
class StartupWinTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(WriteStartupFolder(root_));
        g_platformTestHooks.sleptMilliseconds = 0;
        // The start-up's credential refresh keeps its store in the test's folder.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
    }
    void TearDown() override
    {
        // The hook holds a pointer into root_'s characters, so it is cleared before the base class
        // takes the folder down.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        // The window goes first, because it draws from the resources and tables released after it.
        DiscardFrameWindow();
        ReleaseStartupResources();
        FreeStartupTables();
        DataFolderTest::TearDown();
    }

    // Runs the start-up and returns without entering a message loop, so a test can look at the
    // globals and windows right afterwards. The module is the test program itself, which must
    // therefore carry the program's resources.
    BOOL Start(const char* commandLine = "")
    {
        return InitInstance(GetModuleHandleW(nullptr), commandLine, SW_SHOWNORMAL);
    }
    HWND Frame() const { return static_cast<HWND>(GetMainWindowRef()); }

    // A file that does not exist gets no entry, so two snapshots differ when a file appears or
    // vanishes as well as when its bytes change.
    std::map<std::string, std::vector<uint8_t>> Snapshot(std::initializer_list<const char*> files) const
    {
        std::map<std::string, std::vector<uint8_t>> bytes;
        for (const char* file : files)
            if (Exists(file)) bytes[file] = ReadBytes(file);
        return bytes;
    }
};

TEST_F(StartupWinTest, StartsOnTheDataFolderAndShowsTheMainWindow)
{
    const auto startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    const auto startMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startedAt).count();
    // This searches the top-level windows of the whole desktop by class name. The comparison with
    // Frame() below makes sure that the window found is the one this start made.
    HWND frame = FindWindowW(L"VELMORA", nullptr);
    ASSERT_NE(frame, nullptr);
    wchar_t title[64] = {};
    GetWindowTextW(frame, title, 64);
    EXPECT_STREQ(title, L"Velmora22\u3000\uFF0D\u3000\u30D1\u30BF\u30FC\u30F31") << "the title names the pattern shown";
    EXPECT_EQ(frame, Frame());
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(GetSplashWindow(), nullptr) << "the splash is gone once the main window stands";
    // The splash stands two seconds: slept out, or passed while a loaded
    // machine read the folder.
    EXPECT_GE(std::max<int64_t>(g_platformTestHooks.sleptMilliseconds, startMs), 1500) << "the splash waited out its two seconds";
    // Compares which directory the two paths lead to, so a difference in letter case or a trailing
    // separator does not matter.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(GetDataRoot()), std::filesystem::path(root_)));
    ASSERT_NE(g_stockTable, nullptr);
    EXPECT_EQ(g_stockTable->count, 12);
    ASSERT_NE(g_advanceDecline.calendar[0], nullptr);
    EXPECT_GT(g_advanceDecline.calendar[0]->count, 400);
    EXPECT_EQ(g_programVersion, 0x16000000u);
    // Neither count goes below zero, so a zero sum means no message and no error box.
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);
    EXPECT_FALSE(QuitPending());
}

TEST_F(StartupWinTest, ReadsItsResourcesOnce)
{
    ASSERT_TRUE(Start());
    // EXPECT in the loops lets the test go on after a miss, so one run names each id that failed
    // to load.
    for (int id : {109, 110, 111, 112}) EXPECT_NE(GetAcceleratorTable(id), nullptr) << "accelerators " << id;
    for (int id : {253, 255, 285, 287, 169, 283, 301, 302}) EXPECT_NE(GetProgramBitmap(id), nullptr) << "bitmap " << id;
    for (int id : {236, 237, 239, 240, 238, 269, 271, 273, 159}) EXPECT_NE(GetProgramCursor(id), nullptr) << "cursor " << id;
    EXPECT_STREQ(GetValueWindowClassName(), L"VMNUMCHILDWINDCLASSNAME");
    EXPECT_STREQ(GetTimeBackBarClassName(), L"VMTBACKCHILDWINDCLASSNAME");
    EXPECT_STREQ(GetProgramTitle(), L"Velmora22");
    // The main index is code 1001, the stock whose day file DAY/1001 other tests here watch or
    // remove.
    EXPECT_EQ(g_specialCodes.codes[kMainIndex], PackCode('1', '0', '0', '1'));
}

TEST_F(StartupWinTest, TheUiWordTableHoldsTheTextsOfTheStringTable)
{
    ASSERT_TRUE(Start());
    const UiWordTable& w = g_uiWords;
    // The pairs take the words as pointers, so the list is built only after the start has filled
    // the table.
    const std::pair<const char*, const wchar_t*> words[] = {
        {w.year, L"年"}, {w.day, L"日"}, {w.month, L"月"}, {w.week, L"週"},
        {w.dailyBars, L"日足"}, {w.weeklyBars, L"週足"}, {w.monthlyBars, L"月足"},
        {w.indicatedValue, L"★指示値"}, {w.thousand, L"千"}, {w.million, L"百万"},
        {w.dailyAverage, L"日平均"}, {w.weeklyAverage, L"週平均"}, {w.monthlyAverage, L"月平均"},
        {w.baseLine, L"基準線"}, {w.conversionLine, L"転換線"}, {w.leadingSpan1, L"先行スパン１"},
        {w.leadingSpan2, L"先行スパン２"}, {w.laggingSpan, L"遅行スパン"},
        {w.period, L"期間"}, {w.change, L"騰落"}, {w.changeRate, L"騰落率"},
    };
    for (const auto& [text, expected] : words) EXPECT_EQ(Wide(text), expected);
    // The position in this list is the market number. Too many names do not compile, but too few
    // leave null pointers at the end, so a new market needs its name added here.
    const wchar_t* markets[kMarketNameCount] = {L"不明", L"東証プライム", L"東証スタンダード", L"東証グロース",
                                                L"東証", L"名証", L"指標", L"東証１部", L"東証２部",
                                                L"マザーズ", L"JASDAQ", L"大証", L"ヘラクレス"};
    for (int market = 0; market < kMarketNameCount; ++market) EXPECT_EQ(Wide(w.marketNames[market]), markets[market]);
}

TEST_F(StartupWinTest, AMissingBaseFileEndsTheStartWithTheNoticeAndChangesNothing)
{
    // The two lines of the notice are parted by a lone \r, not \r\n, and the comparison is exact.
    const std::wstring notice = L"Velmoraの実行に必要なファイルが見つかりません。\r再インストールを実行してください。";
    for (const char* missing : {"BASEDATA/ken.dat", "BASEDATA/stockinf.dat"}) {
        std::vector<uint8_t> removed = ReadBytes(missing);
        Remove(missing);
        // Taken after the removal, so the missing file has no entry; a start that recreated it
        // would make the second snapshot differ.
        auto before = Snapshot({"stock.dat", "vlmra.dat", "BASEDATA/ken.dat", "BASEDATA/stockinf.dat", "DAY/1001"});
        // Clears the round before, so that lastMessage can only come from this start.
        ResetUiEventLog();
        EXPECT_FALSE(Start()) << missing;
        EXPECT_EQ(Wide(g_uiEventLog.lastMessage), notice) << missing;
        EXPECT_EQ(FindWindowW(L"VELMORA", nullptr), nullptr) << missing;
        EXPECT_EQ(GetMainWindowRef(), nullptr);
        EXPECT_EQ(GetSplashWindow(), nullptr);
        EXPECT_FALSE(QuitPending());
        EXPECT_EQ(Snapshot({"stock.dat", "vlmra.dat", "BASEDATA/ken.dat", "BASEDATA/stockinf.dat", "DAY/1001"}), before)
            << missing;
        // A normal exit writes this file, as the test of the exit's saves shows. Its absence means
        // that the failed start saved no private settings.
        EXPECT_FALSE(Exists("vlmra_p2.dat")) << missing;
        WriteBytes(missing, removed);
        // Puts the process back to the state before a start, so the next round does not build on
        // this one. The same three calls part the two starts in the test of the exit's saves.
        EndProcessState();
        ASSERT_TRUE(InitStockTable());
        ASSERT_TRUE(InitDailyCache());
    }
}

// Refuses each request whatever its size, so the first buffer the start asks for through this
// allocator already fails.
void* NoMemory(size_t, void*) { return nullptr; }

TEST_F(StartupWinTest, AFailedAllocationTellsTheUserWhyAndEndsTheStartWithNothingWritten)
{
    auto before = Snapshot({"stock.dat", "vlmra.dat", "BASEDATA/ken.dat", "BASEDATA/stockinf.dat", "DAY/1001"});
    g_startupBufferAllocator = BufferAllocator{NoMemory, nullptr};
    BOOL started = Start();
    // The default allocator is put back before any check, so neither a failed check nor the
    // teardown runs with the refusing one.
    g_startupBufferAllocator = BufferAllocator{};
    EXPECT_FALSE(started);
    char expected[512];
    // The expected message is built from the program's own texts, so rewording them does not break
    // the test, while a wrong reason still does.
    snprintf(expected, sizeof expected, kTextStartupMemory, kTextMemoryBuffers);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, expected);
    EXPECT_EQ(FindWindowW(L"VELMORA", nullptr), nullptr);
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_FALSE(QuitPending());
    EXPECT_EQ(Snapshot({"stock.dat", "vlmra.dat", "BASEDATA/ken.dat", "BASEDATA/stockinf.dat", "DAY/1001"}), before);
    EXPECT_FALSE(Exists("vlmra_p2.dat"));
}

TEST_F(StartupWinTest, ASecondStartRaisesTheRunningWindowAndEnds)
{
    // Stands in for the running copy: the frame alone, with no tables loaded. That is why a stock
    // count of 0 below shows that the second start loaded nothing.
    ASSERT_TRUE(RegisterFrameClasses(GetModuleHandleW(nullptr)));
    ASSERT_TRUE(CreateFrameWindow());
    HWND running = Frame();
    // Minimised first, so that the later check can tell a restored window from one that was never
    // touched.
    ShowWindow(running, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(running));
    EXPECT_FALSE(Start());
    EXPECT_FALSE(IsIconic(running)) << "the running window is restored";
    EXPECT_TRUE(IsWindowVisible(running));
    EXPECT_EQ(GetSplashWindow(), nullptr) << "the second start ends before its splash";
    EXPECT_EQ(g_stockTable->count, 0) << "and before loading anything";
    EXPECT_EQ(g_uiEventLog.messages, 0) << "without a word";
    // The start forgot it as its own main window; it is this test's to end.
    SetMainWindowRef(running);
}

// Another copy holds the folder and still shows its start-up box (no main
// window yet): this start says the folder is in use, brings that box
// forward and ends before its splash, having read and written nothing. Once
// the other copy lets go, the folder starts as ever.
TEST_F(StartupWinTest, ASecondCopyOnAHeldFolderSaysSoAndTouchesNothing)
{
    FolderLock other;
    uint32_t holder = 0;
    // The lock counts as held elsewhere even when this same process took it, as the last check of
    // this test shows. The holder reported is then this process, which also owns the box created
    // next.
    ASSERT_EQ(TakeFolderLock(root_.c_str(), &other, &holder), FolderLockResult::Taken);
    HWND startBox = CreateWindowExW(0, L"STATIC", L"start-up box", WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 100, 300,
                                    120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(startBox, nullptr);
    // Taken once the lock is held, so anything that locking leaves in the folder is in both lists.
    const auto before = FilesUnder(root_);
    // Takes the foreground away from the new box, so that finding it in front later is the work of
    // the start and not of its creation.
    SetForegroundWindow(GetDesktopWindow());

    EXPECT_FALSE(Start());
    EXPECT_EQ(g_uiEventLog.messages, 1);
    const std::string told = g_uiEventLog.lastMessage;
    // The fixed words before the first % of the format, where the inserted values begin: "abc %s"
    // would give "abc ". The message has to open with them.
    const std::string lead(kTextDataFolderInUse, strcspn(kTextDataFolderInUse, "%"));
    EXPECT_EQ(told.compare(0, lead.size(), lead), 0) << "the folder is in use by another Velmora";
    EXPECT_NE(told.find(GetDataRoot()), std::string::npos) << "naming the folder";
    EXPECT_EQ(GetForegroundWindow(), startBox) << "the other copy's start-up box comes forward";
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(g_stockTable->count, 0) << "nothing was loaded";
    EXPECT_EQ(FilesUnder(root_), before) << "nothing was written";
    DestroyWindow(startBox);

    ReleaseFolderLock(&other);
    EXPECT_TRUE(Start()) << "a released folder starts";
    FolderLock after;
    EXPECT_EQ(TakeFolderLock(root_.c_str(), &after, &holder), FolderLockResult::HeldElsewhere)
        << "the running start holds its folder";
    // The failed attempt overwrote holder with the process that has the lock, which is now this
    // one through its successful start.
    EXPECT_EQ(holder, GetCurrentProcessId());
}

TEST_F(StartupWinTest, AFirstStartSaysWhatFailedAndShowsTheEmptyFolder)
{
    // The main index's day file is the only thing taken from the folder, and that is enough to
    // make this a first start.
    Remove("DAY/1001");
    // No server is reached: the download says what it could not fetch.
    g_dataServiceCalls = UnreachableDataServiceCalls();
    const bool started = Start();
    // Put back before the ASSERT, which would leave the test at once and keep the unreachable
    // calls for later tests.
    g_dataServiceCalls = DefaultDataServiceCalls();
    ASSERT_TRUE(started);
    EXPECT_GE(g_uiEventLog.messages, 1);
    // The last price date is set to 1 January twenty years back: in 2025 that is 1 January 2005.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(DateYear(GetTodayPacked()) - 20, 1, 1));
    EXPECT_TRUE(g_firstStartDisplay);
    EXPECT_TRUE(IsWindowVisible(Frame()));
}

TEST_F(StartupWinTest, TheSavesOfTheExitAreReadBackUnchangedByTheNextStart)
{
    std::vector<uint8_t> table = ReadBytes("stock.dat");
    ASSERT_TRUE(Start());
    // Left 30, top 40, width 700, height 500. SWP_NOZORDER makes the null second argument count
    // for nothing.
    SetWindowPos(Frame(), nullptr, 30, 40, 700, 500, SWP_NOZORDER);
    CloseAndExit();
    EXPECT_EQ(ReadBytes("stock.dat"), table) << "nothing changed the stock table";
    std::vector<uint8_t> settings = ReadBytes("vlmra.dat");
    std::vector<uint8_t> privateSettings = ReadBytes("vlmra_p2.dat");
    ASSERT_EQ(settings.size(), sizeof(SettingsImage));
    ASSERT_EQ(privateSettings.size(), sizeof(PrivateSettingsImage));
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);

    // Drops what the first run held in memory, as the end of a process would, so the second start
    // has to take its values from the saved files.
    EndProcessState();
    ASSERT_TRUE(InitStockTable());
    ASSERT_TRUE(InitDailyCache());
    ASSERT_TRUE(Start());
    RECT rect;
    GetWindowRect(Frame(), &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    // GetWindowRect gives edges, not sizes: right should be 730 and bottom 540, hence the
    // subtractions.
    EXPECT_EQ(rect.right - rect.left, 700);
    EXPECT_EQ(rect.bottom - rect.top, 500);
    CloseAndExit();
    EXPECT_EQ(ReadBytes("stock.dat"), table);
    EXPECT_EQ(ReadBytes("vlmra.dat"), settings) << "read back and written again unchanged";
    EXPECT_EQ(ReadBytes("vlmra_p2.dat"), privateSettings);
}

// Only the replace step fails; 0 lets the other operations go ahead. Each save thus gets as far as
// putting its file in place, and anything it left beside the old file would show in the folder
// comparison.
int32_t FailEveryReplace(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Replace ? kErrorAccessDenied : 0;
}

// A data folder where no file can be written any more: the exit tries
// every save, then one message names each file that was not written and
// why, and no file of the folder changed.
TEST_F(StartupWinTest, AnExitWhoseEverySaveFailsTellsOnceAndChangesNothing)
{
    ASSERT_TRUE(Start());
    // The month's backup is made: only the saves are tried.
    g_privateSettings.lastAutoBackupDate = GetTodayPacked();
    // Taken after the start, so files written by the start itself are not mistaken for the exit's.
    const auto before = FilesUnder(root_);
    ResetUiEventLog();
    InstallFileFault(FailEveryReplace, nullptr);
    CloseAndExit();
    // Removed before the checks, so that reading the folder and tearing it down work as usual.
    RemoveFileFault();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
    const std::string text = g_uiEventLog.lastMessage;
    // Each line is searched for on its own, so the order of the files in the message does not
    // matter.
    for (const char* file : {"memo.dat", "tline.dat", "stock.dat", "grp.dat", "vlmra.dat", "vlmra_p2.dat"}) {
        char line[256];
        snprintf(line, sizeof line, kTextExitSaveFailedLine, file, kTextFileAccessDenied);
        EXPECT_NE(text.find(line), std::string::npos) << file;
    }
    EXPECT_NE(text.find(kTextExitSavesFailedFoot), std::string::npos);
    EXPECT_EQ(FilesUnder(root_), before) << "no file was written, added or removed";
}

// The buttons' bitmaps are kept as DIB sections. Blitted as the frame
// blits them (ANDed onto its screen-compatible back buffer, centred or
// stretched), each sets the pixels the device bitmap of its resource sets.
TEST(ProgramBitmapsTest, BlitAsTheDeviceBitmapsOfTheirResourcesDo)
{
    HINSTANCE module = GetModuleHandleW(nullptr);
    LoadStartupResources(module);
    constexpr int kSize = 40;
    HDC screen = GetDC(nullptr);
    // Memory DCs begin with a monochrome bitmap, so the canvases are made compatible with the
    // screen DC instead; made from these DCs they would have one bit per pixel.
    HDC dcs[2] = {CreateCompatibleDC(screen), CreateCompatibleDC(screen)};
    HBITMAP canvases[2] = {CreateCompatibleBitmap(screen, kSize, kSize), CreateCompatibleBitmap(screen, kSize, kSize)};
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dcs[0] && dcs[1] && canvases[0] && canvases[1]);
    HGDIOBJ previous[2] = {SelectObject(dcs[0], canvases[0]), SelectObject(dcs[1], canvases[1])};
    // Reads a canvas as 32-bit pixels. The negative height asks for rows from the top down, and at
    // 32 bits a row needs no padding, so 40 by 40 values fit exactly. GdiFlush completes batched
    // drawing before the read.
    auto pixels = [&](int k) {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> out(kSize * kSize);
        GdiFlush();
        EXPECT_EQ(GetDIBits(dcs[k], canvases[k], 0, kSize, out.data(), &info, DIB_RGB_COLORS), kSize);
        return out;
    };
    for (int id : {253, 255, 285, 287, 169, 283, 301, 302}) {
        SCOPED_TRACE(id);
        HBITMAP kept = GetProgramBitmap(id);
        // Without LR_CREATEDIBSECTION this loads a device bitmap, and 0, 0 keeps the resource's
        // own size. It belongs to this test and is deleted below, while the kept bitmap stays the
        // program's.
        HBITMAP device = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(device, nullptr);
        DIBSECTION section = {};
        // GetObjectW fills a whole DIBSECTION only for a DIB section; for a device bitmap it
        // returns the smaller size of a BITMAP. The size returned is therefore the proof.
        EXPECT_EQ(GetObjectW(kept, sizeof section, &section), static_cast<int>(sizeof section));
        for (bool stretch : {false, true}) {
            HBITMAP bitmaps[2] = {kept, device};
            // Both canvases are painted afresh before each blit, because SRCAND combines with what
            // is there and would carry the previous round into the next.
            for (int k = 0; k < 2; ++k) {
                // Stripes of colour under the bitmap, so that the AND shows.
                for (int y = 0; y < kSize; y += 4) {
                    // The product is taken before the remainder: y = 8 gives red 320 % 256 = 64,
                    // green 207 and blue 105. Green falls to 39 at y = 36, so the values stay
                    // within a byte.
                    HBRUSH brush = CreateSolidBrush(RGB(40 * y % 256, 255 - 6 * y, 97 + y));
                    const RECT stripe = {0, y, kSize, y + 4};
                    FillRect(dcs[k], &stripe, brush);
                    DeleteObject(brush);
                }
                // The target is 30 by 22 pixels inside the 40 by 40 canvas. The margin is compared
                // too, so drawing outside the rectangle on one canvas alone would be noticed.
                BlitBitmap(dcs[k], RECT{3, 5, 33, 27}, bitmaps[k], stretch, SRCAND);
            }
            EXPECT_EQ(pixels(0), pixels(1)) << (stretch ? "stretched" : "centred");
        }
        DeleteObject(device);
    }
    for (int k = 0; k < 2; ++k) {
        // A bitmap cannot be deleted while selected into a DC, so the original one goes back in
        // first.
        SelectObject(dcs[k], previous[k]);
        DeleteObject(canvases[k]);
        DeleteDC(dcs[k]);
    }
}

TEST(OwnFileVersion, IsReadFromTheVersionResource)
{
    // The same value the start is expected to leave in g_programVersion, here read without a start
    // or a data folder.
    EXPECT_EQ(GetOwnFileVersion(), 0x16000000u);
}

}  // namespace
