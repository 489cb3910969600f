// The Windows message loop: accelerators by window kind, the bounded pump,
// and quitting: a cancelled close keeps the main window, an accepted one
// ends the loop with the window's placement kept.
#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/Startup_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "StartupProcess_win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the message-loop functions on the test thread with real windows. The base fixture builds
// a hidden recorder window with an EDIT child; keys are translated as if typed in the child, and
// the recorder's procedure notes what arrives at the top. QuitTest adds the frame window and
// passes stub closers whose result, 0 or 1, decides whether a close goes ahead. The thread's
// message queue and the static counters outlive a test, so SetUp clears the counters and TearDown
// takes a leftover quit.
constexpr wchar_t kRecorderClass[] = L"VelmoraLoopTestRecorder";
std::vector<int> s_commands;
int s_userMessages;

LRESULT CALLBACK RecorderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An accelerator's WM_COMMAND has 1 in the high word, so the id must be cut out: 32866 would
    // otherwise be stored as 98402.
    if (message == WM_COMMAND) s_commands.push_back(LOWORD(wParam));
    if (message == WM_USER + 7) ++s_userMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

void DropQuit()
{
    MSG message;
    // The filter takes a pending quit and leaves other messages queued. The result is ignored
    // because having no quit is the usual case.
    PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

class MessageLoopWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        LoadStartupResources(instance);
        WNDCLASSW recorder = {};
        recorder.lpfnWndProc = RecorderWndProc;
        recorder.hInstance = instance;
        recorder.lpszClassName = kRecorderClass;
        // The class stays registered after the first test; later calls fail harmlessly and the
        // windows use the first registration.
        RegisterClassW(&recorder);
        window_ = CreateWindowExW(0, kRecorderClass, L"recorder", WS_OVERLAPPEDWINDOW, 20, 20, 400, 300,
                                  nullptr, nullptr, instance, nullptr);
        child_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, window_, nullptr, instance,
                                 nullptr);
        // A child window cannot be created without a parent, so this check also catches a failed
        // window_.
        ASSERT_NE(child_, nullptr);
        s_commands.clear();
        s_userMessages = 0;
    }
    void TearDown() override
    {
        DestroyWindow(window_);
        DiscardFrameWindow();
        // Comes last, so that a quit posted while the windows are destroyed does not reach the
        // next test.
        DropQuit();
    }

    // Passes a hand-made key press straight to the translator, without the queue. The message
    // carries no Ctrl or Shift state; that is read from the thread's keyboard state, which a test
    // must set itself.
    bool Translate(UINT key)
    {
        MSG message = {};
        message.hwnd = child_;
        message.message = WM_KEYDOWN;
        message.wParam = key;
        message.lParam = 1;
        return TranslateAppAccelerator(child_, &message) != 0;
    }

    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(MessageLoopWinTest, AcceleratorsOfTheMainTableReachTheTopLevelWindow)
{
    EXPECT_TRUE(Translate(VK_F1));
    EXPECT_TRUE(Translate(VK_F12));
    EXPECT_TRUE(Translate(VK_ESCAPE));
    EXPECT_FALSE(Translate('Q')) << "Q without Ctrl is typed text";
    EXPECT_FALSE(Translate(VK_DELETE)) << "Delete is left to the window, so that text boxes keep it";
    EXPECT_EQ(s_commands, (std::vector<int>{32866, 32877, 32910}));

    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks a key as held down. It is cleared again below, since the state belongs to
    // the thread and would turn later plain keys into Ctrl keys.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_TRUE(Translate('O'));
    EXPECT_TRUE(Translate(VK_F1));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(s_commands, (std::vector<int>{32866, 32877, 32910, 33034, 32801}));
}

// The command of a key in a loaded table, 0 when the table lacks it.
int CommandOfKey(int table, WORD key, BYTE modifiers)
{
    ACCEL entries[128];
    int count = CopyAcceleratorTableW(GetAcceleratorTable(table), entries, 128);
    // FNOINVERT has no part in matching and is masked off; the other flags must match exactly. A
    // Ctrl entry stored as 11 becomes 9, which is FVIRTKEY (1) with FCONTROL (8), while Ctrl+Shift
    // would not match.
    for (int i = 0; i < count; ++i)
        if (entries[i].key == key && (entries[i].fVirt & ~FNOINVERT) == (FVIRTKEY | modifiers)) return entries[i].cmd;
    return 0;
}

TEST_F(MessageLoopWinTest, EveryWindowKindHasItsOwnKeys)
{
    for (int id : {109, 110, 111, 112}) EXPECT_NE(GetAcceleratorTable(id), nullptr) << id;
    struct Case {
        int table;
        WORD key;
        BYTE modifiers;
        int command;
    } cases[] = {
        {109, 'S', FCONTROL, 33032},  {109, VK_OEM_2, FALT, 104},    {109, VK_SPACE, 0, 32888},
        {110, 'S', FCONTROL, 32963},  {110, VK_DELETE, 0, 32969},    {110, 'F', FCONTROL, 32994},
        {112, 'S', FCONTROL, 33038},  {112, VK_DELETE, 0, 33045},    {112, VK_F11, 0, 33064},
        {112, VK_F12, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandOfKey(c.table, c.key, c.modifiers), c.command) << "table " << c.table << " key " << c.key;
}

TEST_F(MessageLoopWinTest, APumpHandlesAtMostAHundredMessages)
{
    for (int i = 0; i < 150; ++i) PostMessageW(window_, WM_USER + 7, 0, 0);
    PumpPendingMessages();
    // The other 50 stay queued for the second pump. Any further posted message would use up one of
    // the hundred and upset this count.
    EXPECT_EQ(s_userMessages, 100);
    PumpPendingMessages();
    EXPECT_EQ(s_userMessages, 150);
}

TEST_F(MessageLoopWinTest, AQuitMetByAPumpIsLeftForTheLoop)
{
    PostMessageW(window_, WM_USER + 7, 0, 0);
    PostQuitMessage(7);
    PumpPendingMessages();
    MSG message;
    // Takes the quit out of the queue and shows that its exit code came through the pump
    // unchanged.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

int s_closerCalls;
int CancellingCloser()
{
    ++s_closerCalls;
    return 0;
}
int AgreeingCloser()
{
    ++s_closerCalls;
    return 1;
}

class QuitTest : public MessageLoopWinTest {
protected:
    void SetUp() override
    {
        MessageLoopWinTest::SetUp();
        ASSERT_TRUE(RegisterFrameClasses(GetModuleHandleW(nullptr)));
        ASSERT_TRUE(CreateFrameWindow());
        frame_ = static_cast<HWND>(GetMainWindowRef());
        s_closerCalls = 0;
        // Zeroed so that a placement found after a close can only have been written by that close.
        memset(g_settings.windowPlacement, 0, sizeof g_settings.windowPlacement);
    }
    HWND frame_ = nullptr;
};

TEST_F(QuitTest, ACancelledCloseKeepsTheMainWindowAndPostsNoQuit)
{
    EXPECT_FALSE(HandleFrameCloseRequest(frame_, CancellingCloser));
    EXPECT_EQ(s_closerCalls, 1);
    EXPECT_TRUE(IsWindow(frame_));
    EXPECT_EQ(GetMainWindowRef(), frame_);
    EXPECT_FALSE(QuitPending());
}

TEST_F(QuitTest, AnAcceptedCloseDestroysTheWindowKeepsItsPlacementAndQuits)
{
    // The right edge becomes 40 + 640 = 680, which gives the width checked below.
    SetWindowPos(frame_, nullptr, 40, 50, 640, 480, SWP_NOZORDER);
    EXPECT_TRUE(HandleFrameCloseRequest(frame_, AgreeingCloser));
    EXPECT_FALSE(IsWindow(frame_));
    EXPECT_EQ(GetMainWindowRef(), nullptr);
    EXPECT_TRUE(QuitPending());
    WINDOWPLACEMENT placement;
    memcpy(&placement, g_settings.windowPlacement, sizeof placement);
    EXPECT_EQ(placement.length, sizeof placement);
    EXPECT_EQ(placement.rcNormalPosition.left, 40);
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 640);
}

TEST_F(QuitTest, TheCloseMessageAsksTheSheetsAndEndsTheWindow)
{
    SendMessageW(frame_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame_));
    EXPECT_TRUE(QuitPending());
}

TEST_F(QuitTest, TheQuitOfTheMainWindowsOwnCloseDoesNotAskTheSheetsAgain)
{
    EXPECT_TRUE(HandleFrameCloseRequest(frame_, AgreeingCloser));
    EXPECT_TRUE(HandleQuitRequest(AgreeingCloser));
    EXPECT_EQ(s_closerCalls, 1) << "the changed series are written once, and a failure reported once";
    // Any later quit (one posted by other code) asks them again.
    EnsureFrameWindow(SW_HIDE);
    EXPECT_FALSE(HandleQuitRequest(CancellingCloser));
    // One call came from the close, none from the quit that followed it, and one from this later
    // quit.
    EXPECT_EQ(s_closerCalls, 2);
}

TEST_F(QuitTest, AQuitWhoseCloseWasCancelledNeverLeavesTheProgramWithoutAWindow)
{
    DestroyWindow(frame_);
    // Destroying the frame directly asks no closer but may post a quit, which would blur what
    // HandleQuitRequest does next.
    DropQuit();
    ASSERT_EQ(GetMainWindowRef(), nullptr);
    EXPECT_FALSE(HandleQuitRequest(CancellingCloser));
    HWND again = static_cast<HWND>(GetMainWindowRef());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindowVisible(again));
}

TEST_F(QuitTest, AnAcceptedQuitEndsAMainWindowThatStillStands)
{
    EXPECT_TRUE(HandleQuitRequest(AgreeingCloser));
    EXPECT_FALSE(IsWindow(frame_));
    EXPECT_FALSE(QuitPending()) << "the loop ends on the quit it took; none is left behind";
}

TEST_F(QuitTest, TheLoopEndsWithTheQuitsExitCode)
{
    SendMessageW(frame_, WM_CLOSE, 0, 0);
    // Must hold before the loop is entered: without a pending quit, RunMessageLoop would wait for
    // messages and hang the test.
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(RunMessageLoop(), 0);
}

}  // namespace
