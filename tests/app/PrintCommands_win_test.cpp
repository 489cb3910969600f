// The print, page-setup, picture and quote-page commands on a frame made in
// this process, with the dialogs answered by the test: the dialogs get
// copies of the page setup's printer blocks (whatever they do with them,
// the page setup keeps its own), a printer DC that cannot start a document
// is reported and nothing counts as printed, a cancelled dialog prints and
// says nothing, the main window is enabled again on every path; the page
// setup takes the confirmed margins; the sample hook answers only its
// message; Ctrl+C's picture lands on the clipboard; the quote page's
// address goes through the shell seam.
#include "RecordedFrame_win.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands_win.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/PrintChartTexts.h"
#include "app/PrintChart_win.h"
#include "app/Startup_win.h"
#include "chart/PrintSettings.h"
#include "observers/PrintLog_win.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string s_openedAddress;
int s_opened = 0;
void RecordAddress(const char* address)
{
    s_openedAddress = address;
    ++s_opened;
}

// What the fake dialogs saw and do.
struct DialogScript {
    BOOL answer;
    HDC dc;
    int copies;
    bool replaceBlocks;
    bool sawBlocks;
    bool windowDisabled;
    LPPAGEPAINTHOOK hook;
};
DialogScript s_script;

HGLOBAL Replaced(HGLOBAL block)
{
    if (!block) return nullptr;
    // Scribbled over and freed, as a dialog that changes printers might.
    if (void* memory = GlobalLock(block)) {
        memset(memory, 0xee, GlobalSize(block));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    return fresh;
}

BOOL WINAPI FakePrintDialog(PRINTDLGA* dialog)
{
    if (dialog->Flags & PD_RETURNDEFAULT) {
        if (!s_script.answer) return FALSE;
        dialog->hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
        dialog->hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 220);
        return TRUE;
    }
    s_script.sawBlocks = dialog->hDevNames != nullptr && dialog->hDevMode != nullptr;
    s_script.windowDisabled = !IsWindowEnabled(g_frameWindows.frame);
    if (s_script.replaceBlocks) {
        dialog->hDevNames = Replaced(dialog->hDevNames);
        dialog->hDevMode = Replaced(dialog->hDevMode);
    }
    dialog->hDC = s_script.answer ? s_script.dc : nullptr;
    dialog->nCopies = static_cast<WORD>(s_script.copies);
    return s_script.answer;
}

BOOL WINAPI FakePageSetup(PAGESETUPDLGA* dialog)
{
    s_script.sawBlocks = dialog->hDevNames != nullptr && dialog->hDevMode != nullptr;
    s_script.windowDisabled = !IsWindowEnabled(g_frameWindows.frame);
    s_script.hook = dialog->lpfnPagePaintHook;
    EXPECT_EQ(3000, dialog->rtMargin.left);
    EXPECT_EQ(2500, dialog->rtMargin.top);
    if (s_script.replaceBlocks) {
        dialog->hDevNames = Replaced(dialog->hDevNames);
        dialog->hDevMode = Replaced(dialog->hDevMode);
    }
    dialog->ptPaperSize = {21000, 29700};
    dialog->rtMargin = {2000, 1000, 1500, 1200};
    return s_script.answer;
}

class PrintCommandsWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareRecordedFrame());
        ASSERT_TRUE(CreateFrameWindow());
        frame_ = g_frameWindows.frame;
        ResetPrintSettings(&g_printSettings);
        GiveSettingsAPrinter();
        s_script = DialogScript{};
        g_printLog = PrintLog{};
        SetPrintDialogRunners(FakePrintDialog, FakePageSetup);
    }
    void TearDown() override
    {
        SetPrintDialogRunners(nullptr, nullptr);
        SetShellOpener(nullptr);
        DiscardFrameWindow();
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
    }
    static void GiveSettingsAPrinter()
    {
        const char names[] = "winspool\0Test\0LPT1:";
        const uint16_t offsets[4] = {8, 17, 22, 0};
        memcpy(g_printSettings.devNames, offsets, sizeof offsets);
        memcpy(g_printSettings.devNames + 8, names, sizeof names);
        g_printSettings.devNamesSize = 8 + sizeof names;
        memset(g_printSettings.devMode, 0, 200);
        memcpy(g_printSettings.devMode, "Test", 4);
        g_printSettings.devMode[36] = 156;
        g_printSettings.devModeSize = 156;
        g_printSettings.paperWidth = 21000;
        g_printSettings.paperHeight = 29700;
    }
    int Command(int id) { return OnFrameCommand(frame_, id); }
    HWND frame_ = nullptr;
};

TEST_F(PrintCommandsWinTest, AFailedDocumentStartIsReportedAndNothingCountsAsPrinted)
{
    // A memory DC is no printer: StartDoc fails on it.
    s_script.answer = TRUE;
    s_script.dc = CreateCompatibleDC(nullptr);
    s_script.copies = 2;
    EXPECT_EQ(1, Command(ID_FILE_PRINT));
    EXPECT_TRUE(s_script.sawBlocks) << "the page setup's printer was handed in";
    EXPECT_TRUE(s_script.windowDisabled);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    EXPECT_STREQ(kTextPrintStartFailed, g_uiEventLog.lastMessage);
    EXPECT_EQ(0, g_printLog.pagesPrinted);
    EXPECT_EQ(0, g_printLog.jobsEnded);
    EXPECT_EQ(0, GetObjectType(s_script.dc)) << "the printer DC was deleted";
}

TEST_F(PrintCommandsWinTest, ACancelledPrintDialogPrintsAndSaysNothing)
{
    s_script.answer = FALSE;
    EXPECT_EQ(1, Command(ID_FILE_PRINT));
    EXPECT_EQ(0, g_uiEventLog.messages);
    EXPECT_EQ(0, g_printLog.pagesPrinted);
    EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(PrintCommandsWinTest, WhatTheDialogsDoWithTheirBlocksNeverReachesThePageSetup)
{
    const PrintSettings before = g_printSettings;
    s_script.replaceBlocks = true;
    s_script.answer = FALSE;
    EXPECT_EQ(1, Command(ID_FILE_PRINT));
    EXPECT_EQ(1, Command(ID_FILE_PRINT)) << "a second print gets fresh copies again";
    EXPECT_EQ(1, Command(ID_FILE_PAGE_SETUP));   // cancelled too
    EXPECT_EQ(before.devNamesSize, g_printSettings.devNamesSize);
    EXPECT_EQ(0, memcmp(before.devNames, g_printSettings.devNames, before.devNamesSize));
    EXPECT_EQ(0, memcmp(before.devMode, g_printSettings.devMode, before.devModeSize));
    EXPECT_EQ(3000, g_printSettings.margins.left) << "a cancelled page setup changes nothing";
}

TEST_F(PrintCommandsWinTest, TheConfirmedPageSetupIsKeptAndUnsoundBlocksAreNot)
{
    s_script.answer = TRUE;
    s_script.replaceBlocks = true;   // 16 zero bytes: no sound DEVNAMES
    EXPECT_EQ(1, Command(ID_FILE_PAGE_SETUP));
    EXPECT_TRUE(s_script.sawBlocks);
    EXPECT_TRUE(s_script.windowDisabled);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    EXPECT_EQ(2000, g_printSettings.margins.left);
    EXPECT_EQ(1000, g_printSettings.margins.top);
    EXPECT_EQ(1500, g_printSettings.margins.right);
    EXPECT_EQ(1200, g_printSettings.margins.bottom);
    EXPECT_EQ(21000, g_printSettings.paperWidth);
    EXPECT_EQ(29700, g_printSettings.paperHeight);
    EXPECT_EQ(28u, g_printSettings.devNamesSize) << "the previous printer stays";
    EXPECT_EQ(s_script.hook, reinterpret_cast<LPPAGEPAINTHOOK>(PagePaintHook));
}

TEST_F(PrintCommandsWinTest, WithoutAStoredPrinterThePageSetupAsksForTheDefaultOne)
{
    ResetPrintSettings(&g_printSettings);
    s_script.answer = FALSE;   // no default printer
    EXPECT_EQ(1, Command(ID_FILE_PAGE_SETUP));
    EXPECT_EQ(nullptr, s_script.hook) << "the dialog was not run without a printer";
    const std::string shown = g_uiEventLog.lastMessage;
    EXPECT_EQ(0u, shown.find(std::string(kTextPageSetupFailed).substr(0, 20)));
    EXPECT_TRUE(IsWindowEnabled(frame_));

    // With a default printer the dialog gets its blocks (a known paper
    // size spares asking the printer for one).
    g_printSettings.paperWidth = 21000;
    g_printSettings.paperHeight = 29700;
    s_script = DialogScript{};
    s_script.answer = TRUE;
    s_script.dc = nullptr;
    EXPECT_EQ(1, Command(ID_FILE_PAGE_SETUP));
    EXPECT_TRUE(s_script.sawBlocks);
}

TEST_F(PrintCommandsWinTest, APageSetupThatCannotLearnThePaperSaysSoAndRunsNoDialog)
{
    // The stored printer "Test" does not exist, so it cannot tell its paper.
    g_printSettings.paperWidth = g_printSettings.paperHeight = 0;
    s_script.answer = TRUE;
    EXPECT_EQ(1, Command(ID_FILE_PAGE_SETUP));
    EXPECT_EQ(nullptr, s_script.hook);
    EXPECT_EQ(1, g_uiEventLog.messages);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    EXPECT_EQ(3000, g_printSettings.margins.left);
}

TEST_F(PrintCommandsWinTest, TheSampleHookAnswersOnlyTheTextAreaMessage)
{
    HDC dc = CreateCompatibleDC(nullptr);
    RECT rect = {0, 0, 40, 30};
    EXPECT_EQ(1u, PagePaintHook(nullptr, WM_PSD_GREEKTEXTRECT, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(&rect)));
    for (UINT message : {static_cast<UINT>(WM_PSD_PAGESETUPDLG), static_cast<UINT>(WM_PSD_FULLPAGERECT),
                         static_cast<UINT>(WM_PSD_MARGINRECT), static_cast<UINT>(WM_PAINT)})
        EXPECT_EQ(0u, PagePaintHook(nullptr, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&rect)))
            << message;
    EXPECT_EQ(0u, PagePaintHook(nullptr, WM_PSD_GREEKTEXTRECT, reinterpret_cast<WPARAM>(dc), 0));
    DeleteDC(dc);
}

TEST_F(PrintCommandsWinTest, ThePictureGoesToTheClipboard)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(1, Command(ID_EDIT_COPY_PICTURE));
    EXPECT_EQ(0, g_uiEventLog.messages);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
}

TEST_F(PrintCommandsWinTest, TheQuotePageOpensThroughTheShellSeam)
{
    SetShellOpener(RecordAddress);
    const struct {
        PackedStockCode code;
        const char* address;   // null: nothing opened
    } cases[] = {
        {PackCode('1', '0', '0', '1'), "https://stockinfo.velmora.example/stock/?code=0000"},
        {PackCode('7', '2', '0', '3'), "https://stockinfo.velmora.example/stock/?code=7203"},
        {PackCode('1', '2', '3', '?'), nullptr},
    };
    for (const auto& c : cases) {
        s_openedAddress.clear();
        s_opened = 0;
        CurrentSlot(g_frame.selectedSlot).code = c.code;
        EXPECT_EQ(1, Command(ID_CHART_QUOTE_PAGE));
        EXPECT_EQ(c.address ? 1 : 0, s_opened);
        EXPECT_EQ(c.address ? c.address : "", s_openedAddress);
    }
    // No stock selected in the group list: nothing. (Tests before this one
    // may have left the tables with members, and the list a selection.)
    const HWND list = g_frameWindows.stockLists[g_frame.selectedSlot];
    if (list) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    s_opened = 0;
    EXPECT_EQ(1, Command(ID_GROUP_QUOTE_PAGE));
    EXPECT_EQ(0, s_opened);
}

}  // namespace
