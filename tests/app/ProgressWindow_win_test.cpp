// The progress window as a real dialog: the bar, the buttons, the caption,
// the code page 932 texts, the disabling of the program's own windows and
// its keyboard messages taken first by the pump.
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_win.h"
#include "stockdb/PriceCacheTexts.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

// Drives the real dialog through the platform calls and reads the outcome back from its controls
// by id. The fixture supplies two possible owners, the program's hidden frame and a window of a
// foreign class, because the two are treated differently both for showing Cancel and for being
// disabled while the dialog is up. Progress state is shared by the whole process, so SetUp resets
// it and TearDown closes whatever dialog a test left open.
constexpr wchar_t kOtherClass[] = L"VelmoraProgressTestOwner";

// Gives the foreign window a procedure and class of its own, sharing neither with the frame, with
// default handling for every message.
LRESULT CALLBACK PlainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class ProgressWindowWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW other = {};
        other.lpfnWndProc = PlainWndProc;
        other.hInstance = instance;
        other.lpszClassName = kOtherClass;
        // The result is not checked: from the second test on in one process the class is already
        // registered and the call fails, which does no harm. A missing class would show as a null
        // other_ below.
        RegisterClassW(&other);
        ASSERT_TRUE(RegisterFrameClasses(instance));
        ASSERT_TRUE(CreateFrameWindow());
        // Both stay hidden: under an X server without a window manager every
        // hidden or destroyed window that was shown costs a wait.
        frame_ = static_cast<HWND>(GetMainWindowRef());
        other_ = CreateWindowExW(0, kOtherClass, L"other", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                 nullptr, instance, nullptr);
        ASSERT_NE(other_, nullptr);
        ResetProgressState();
    }
    void TearDown() override
    {
        // The dialog goes before its possible owners, because Windows destroys an owned window
        // together with its owner. Some tests have closed it already, so this is also called with
        // no dialog open.
        CloseProgressWindow();
        DestroyWindow(other_);
        DiscardFrameWindow();
    }

    // Asks for the dialog handle at each call, so it stays right after a test reopens the dialog.
    // Of the ids used below, 1083 is the bar, 1085 the upper line, 1086 the detail line and 1309
    // the quit button.
    HWND Item(int id) const { return GetDlgItem(GetProgressWindowHandle(), id); }
    int BarPosition() const { return static_cast<int>(SendMessageW(Item(1083), PBM_GETPOS, 0, 0)); }
    std::wstring Caption() const
    {
        wchar_t text[128];
        GetWindowTextW(GetProgressWindowHandle(), text, 128);
        return text;
    }
    std::wstring ItemText(int id) const
    {
        wchar_t text[256];
        GetDlgItemTextW(GetProgressWindowHandle(), id, text, 256);
        return text;
    }

    HWND frame_ = nullptr;
    HWND other_ = nullptr;
};

TEST_F(ProgressWindowWinTest, TheBarFollowsStagesAndSteps)
{
    OpenProgressWindow(other_, true, 0, 2);
    ASSERT_NE(GetProgressWindowHandle(), nullptr);
    EXPECT_TRUE(IsWindowVisible(GetProgressWindowHandle()));
    // With FALSE the message returns the upper limit of the range, the value of a full bar.
    EXPECT_EQ(SendMessageW(Item(1083), PBM_GETRANGE, FALSE, 0), 32000);
    EXPECT_EQ(BarPosition(), 0);
    NextProgressStage();
    // Two stages share the 32000, so the finished first stage gives 16000 and 50 of 100 steps add
    // half of the second, 8000.
    SetProgressStep(50);
    EXPECT_EQ(BarPosition(), 24000);
    // A step above 100 is clamped; taken as it is, 500 would ask for 16000 + 80000, far past the
    // range.
    SetProgressStep(500);
    EXPECT_EQ(BarPosition(), 32000);
}

TEST_F(ProgressWindowWinTest, CancelShowsOnlyForAnotherOwnerAndSetsTheFlag)
{
    OpenProgressWindow(frame_, true, 0, 1);
    EXPECT_FALSE(IsWindowVisible(Item(IDCANCEL))) << "owned by the main window";
    // Opened again with no close in between: the button must follow the new owner, not the one
    // before.
    OpenProgressWindow(other_, true, 0, 1);
    EXPECT_TRUE(IsWindowVisible(Item(IDCANCEL)));
    EXPECT_FALSE(IsWindowVisible(Item(1309)));
    // Stands for a click. SendMessageW returns only after the dialog has handled the message, so
    // the flag can be read on the next line.
    SendMessageW(GetProgressWindowHandle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsProgressCancelled());
    EXPECT_TRUE(IsWindow(GetProgressWindowHandle())) << "nothing closes the window from inside";
}

TEST_F(ProgressWindowWinTest, TheQuitButtonStandsInForTheUpperLine)
{
    OpenProgressWindow(other_, true, 0, 1);
    ShowProgressQuitButton();
    EXPECT_TRUE(IsWindowVisible(Item(1309)));
    EXPECT_TRUE(IsWindowEnabled(Item(1309)));
    EXPECT_FALSE(IsWindowVisible(Item(1085)));
    SendMessageW(GetProgressWindowHandle(), WM_COMMAND, 1309, 0);
    EXPECT_TRUE(IsProgressQuitRequested());
    EXPECT_FALSE(IsProgressCancelled());
    HideProgressQuitButton();
    EXPECT_FALSE(IsWindowVisible(Item(1309)));
    EXPECT_TRUE(IsWindowVisible(Item(1085)));
}

TEST_F(ProgressWindowWinTest, TextsAndCaptionShowInJapanese)
{
    OpenProgressWindow(other_, false, 288, 1);
    EXPECT_EQ(Caption(), L"お知らせ");
    SetProgressDetailText(kTextWritingToDisk);
    EXPECT_EQ(ItemText(1086), L"ハードディスクへ書き込み中...");
    // Reopening must also drop the detail text set above, not just the caption.
    OpenProgressWindow(other_, false, 0, 1);
    EXPECT_EQ(Caption(), L"Velmora22") << "reopened without a title";
    EXPECT_EQ(ItemText(1086), L"");
}

TEST_F(ProgressWindowWinTest, OnlyTheProgramsOwnWindowsAreDisabledAndOnlyTheyComeBack)
{
    OpenProgressWindow(other_, false, 0, 1);
    EXPECT_FALSE(IsWindowEnabled(frame_));
    EXPECT_TRUE(IsWindowEnabled(other_)) << "a window of no program kind";
    CloseProgressWindow();
    EXPECT_EQ(GetProgressWindowHandle(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(frame_));

    // A window that was disabled for another reason stays disabled.
    EnableWindow(frame_, FALSE);
    // The frame is already disabled here, so closing must bring back only what opening itself
    // disabled; enabling all program windows would wake it.
    OpenProgressWindow(other_, false, 0, 1);
    CloseProgressWindow();
    EXPECT_FALSE(IsWindowEnabled(frame_));
    EnableWindow(frame_, TRUE);
}

TEST_F(ProgressWindowWinTest, ThePumpGivesTheProgressWindowItsKeysFirst)
{
    struct Case {
        const char* name;
        bool frameOwner;
        bool cancelDisabled;
        UINT key;
        bool cancelled;
    } cases[] = {
        {"Escape", false, false, VK_ESCAPE, true},
        {"Enter", false, false, VK_RETURN, true},
        // Cancel is hidden over the main window, and Escape is its stop.
        {"Escape over the main window", true, false, VK_ESCAPE, true},
        {"Escape while Cancel is disabled", false, true, VK_ESCAPE, false},
        {"Enter while Cancel is disabled", true, true, VK_RETURN, false},
    };
    for (const Case& c : cases) {
        OpenProgressWindow(c.frameOwner ? frame_ : other_, true, 0, 1);
        if (c.cancelDisabled) DisableProgressCancel();
        // The key goes to the bar, a child that does nothing with it, so it can cancel only if the
        // pump offers it to the dialog first. It is posted because the pump drains the message
        // queue.
        SetFocus(Item(1083));
        PostMessageW(Item(1083), WM_KEYDOWN, c.key, 0);
        PumpPendingMessages();
        // The first three cases leave the flag set, so the false expected in the last two also
        // shows that closing and reopening starts with a clear flag.
        EXPECT_EQ(IsProgressCancelled(), c.cancelled) << c.name;
        CloseProgressWindow();
    }
}

}  // namespace
