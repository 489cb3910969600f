// The chart font's two commands on a frame made in this process, with the
// font dialog answered by the test: a chosen face is kept in vlmra_p2.dat,
// reaches every shared font at once and again after a new start, and names
// itself in the menu; the reset goes back to the default face the same way;
// a cancelled dialog changes nothing.
#include "RecordedFrame_win.h"
#include "app/FrameCommands_win.h"
#include "app/Frame_win.h"
#include "app/MenuTextsTexts.h"
#include "chart/SharedGdi_win.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "stockdb/PrivateSettings.h"

#include "../../resources/ResourceIds.h"

#include "support/DataFolder.h"
#include "support/DialogAnswers_win.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What the timer does in the font dialog: pick the first Mincho face of the
// list and confirm, or cancel. The face it picked is kept.
struct FontDialogAnswer {
    bool confirm;
    bool seen;
    std::wstring face;
};
FontDialogAnswer s_answer;

void CALLBACK AnswerFontDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = VisibleThreadDialog();
    if (!dialog) return;
    KillTimer(nullptr, timer);
    s_answer.seen = true;
    if (!s_answer.confirm) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    s_answer.face = PickFontFace(dialog, {L"Mincho", L"明朝"});
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

std::wstring FaceOf(HFONT font)
{
    LOGFONTW record = {};
    GetObjectW(font, sizeof record, &record);
    return record.lfFaceName;
}

class ChartFontTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        ASSERT_TRUE(PrepareRecordedFrame());
        ASSERT_TRUE(CreateFrameWindow());
    }
    void TearDown() override
    {
        DiscardFrameWindow();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
        DataFolderTest::TearDown();
    }
    // The command with the font dialog answered.
    void RunWithDialog(int id, bool confirm)
    {
        s_answer = FontDialogAnswer{confirm, false, {}};
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerFontDialog);
        EXPECT_EQ(1, OnFrameCommand(g_frameWindows.frame, id));
        KillTimer(nullptr, timer);
    }
    // A new start on the same folder: the settings read again, the frame made again.
    void Restart()
    {
        DiscardFrameWindow();
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        LoadPrivateSettings();
        ASSERT_TRUE(CreateFrameWindow());
    }
    static std::string ItemText(int id)
    {
        wchar_t text[200] = L"";
        GetMenuStringW(GetMenu(g_frameWindows.frame), static_cast<UINT>(id), text, 200, MF_BYCOMMAND);
        return Cp932FromWide(text);
    }
    static bool ResetGrayed()
    {
        return (GetMenuState(GetMenu(g_frameWindows.frame), ID_OPTIONS_CHART_FONT_RESET, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    // Every program font of the shared set and the menu show the face ("" the default one).
    static void ExpectFace(const std::wstring& face)
    {
        LOGFONTA stored = {};
        memcpy(&stored, g_privateSettings.programFont, sizeof stored);
        EXPECT_EQ(Cp932FromWide(face.c_str()), stored.lfFaceName);
        for (HFONT font : {g_sharedGdi.uiFont, g_sharedGdi.uiFixedFont, g_sharedGdi.largeUiFont, g_sharedGdi.smallFixedFont})
            EXPECT_EQ(face, FaceOf(font));
        char expected[160];
        snprintf(expected, sizeof expected, kTextFontFaceItem, Cp932FromWide(face.c_str()).c_str());
        EXPECT_EQ(face.empty() ? std::string(kTextFontItem) : std::string(expected), ItemText(ID_OPTIONS_CHART_FONT));
        EXPECT_EQ(face.empty(), ResetGrayed());
        EXPECT_GT(g_sharedGdi.uiMetrics.tmHeight, 0) << "the fonts were measured again";
    }
};

TEST_F(ChartFontTest, AChosenFaceReachesTheSharedFontsTheMenuAndTheNextStart)
{
    HFONT before = g_sharedGdi.uiFont;
    RunWithDialog(ID_OPTIONS_CHART_FONT, true);
    ASSERT_TRUE(s_answer.seen);
    ASSERT_FALSE(s_answer.face.empty()) << "the dialog lists a Mincho face";
    EXPECT_NE(before, g_sharedGdi.uiFont) << "the shared fonts were made again";
    EXPECT_EQ(SendMessageW(g_frameWindows.stockLists[0], WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(g_sharedGdi.uiFont));
    ExpectFace(s_answer.face);
    EXPECT_TRUE(Exists("vlmra_p2.dat"));

    Restart();
    ExpectFace(s_answer.face);

    RunWithDialog(ID_OPTIONS_CHART_FONT_RESET, true);
    EXPECT_FALSE(s_answer.seen) << "the reset asks nothing";
    ExpectFace(L"");
    Restart();
    ExpectFace(L"");
}

TEST_F(ChartFontTest, ACancelledDialogAndAResetWithoutFaceChangeNothing)
{
    HFONT before = g_sharedGdi.uiFont;
    RunWithDialog(ID_OPTIONS_CHART_FONT, false);
    EXPECT_TRUE(s_answer.seen);
    RunWithDialog(ID_OPTIONS_CHART_FONT_RESET, true);
    EXPECT_EQ(before, g_sharedGdi.uiFont) << "no font was made again";
    EXPECT_FALSE(Exists("vlmra_p2.dat")) << "nothing was written";
    ExpectFace(L"");
}

}  // namespace
