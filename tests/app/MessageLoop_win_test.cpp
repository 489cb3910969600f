// The Windows message loop: accelerators by window kind, the bounded pump,
// and quitting: a cancelled close keeps the main window, an accepted one
// ends the loop with the window's placement kept.
#include "app/MessageLoop_win.h"
#include "app/PlainFrame_win.h"
#include "app/Startup_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr wchar_t kRecorderClass[] = L"VelmoraLoopTestRecorder";
std::vector<int> s_commands;
int s_userMessages;

LRESULT CALLBACK RecorderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) s_commands.push_back(LOWORD(wParam));
    if (message == WM_USER + 7) ++s_userMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool QuitPending()
{
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

void DropQuit()
{
    MSG message;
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
        RegisterClassW(&recorder);
        window_ = CreateWindowExW(0, kRecorderClass, L"recorder", WS_OVERLAPPEDWINDOW, 20, 20, 400, 300,
                                  nullptr, nullptr, instance, nullptr);
        child_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, window_, nullptr, instance,
                                 nullptr);
        ASSERT_NE(child_, nullptr);
        s_commands.clear();
        s_userMessages = 0;
    }
    void TearDown() override
    {
        DestroyWindow(window_);
        DiscardFrameWindow();
        DropQuit();
    }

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
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_TRUE(Translate('O'));
    EXPECT_TRUE(Translate(VK_F1));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(s_commands, (std::vector<int>{32866, 32877, 32910, 33034, 32801}));
}

TEST_F(MessageLoopWinTest, EveryAcceleratorTableIsLoaded)
{
    for (int id : {109, 110, 111, 112}) EXPECT_NE(GetAcceleratorTable(id), nullptr) << id;
}

TEST_F(MessageLoopWinTest, APumpHandlesAtMostAHundredMessages)
{
    for (int i = 0; i < 150; ++i) PostMessageW(window_, WM_USER + 7, 0, 0);
    PumpPendingMessages();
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

TEST_F(QuitTest, AQuitWhoseCloseWasCancelledNeverLeavesTheProgramWithoutAWindow)
{
    DestroyWindow(frame_);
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
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(RunMessageLoop(), 0);
}

}  // namespace
