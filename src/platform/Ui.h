// The user-facing notifications that portable code raises: the error box for
// a Win32 error code and the refusal beep. The Windows body shows them; a
// recorder (below) takes them instead, so that tests see what the user
// would have been shown.
#pragma once

#include <cstdint>

using WindowRef = void*;   // an HWND, opaque to portable code

// The main window, owner of the data commands' messages; null until it exists.
void SetMainWindowRef(WindowRef window);
WindowRef GetMainWindowRef();

// The reason in words for the errors of a file operation (FileErrors.h),
// the system's text for any other, or "なんらかのエラーが発生しました。
// エラーコードは %d です。", captioned "エラー" with the stop icon. The owner
// is dropped when it is hidden or minimised.
void ShowErrorCodeBox(WindowRef owner, int32_t code);

// The exclamation sound, used wherever input is refused.
void BeepRefusal();

// The program's title, the caption of the data commands' messages.
constexpr char kProgramTitle[] = "Velmora22";

// Message box styles and answers, the values of the Win32 MB_ and ID codes.
constexpr uint32_t kMsgOk = 0x0, kMsgOkCancel = 0x1, kMsgYesNo = 0x4;
constexpr uint32_t kMsgIconStop = 0x10, kMsgIconQuestion = 0x20, kMsgIconExclamation = 0x30, kMsgIconInformation = 0x40;
constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;

// A message box with code page 932 text and caption; returns the answer.
int ShowMessageText(WindowRef owner, const char* text, const char* caption, uint32_t style);

// Opens a folder in the shell (verb "open", the owner as parent); false when
// the shell refuses. Recorded, not opened, where notifications are recorded.
bool OpenFolderInShell(WindowRef owner, const char* path);

// Where the notifications go in place of the screen while active() says
// so: a test installs one that records them, so that no box waits for a
// click. None in the program; the native body, which has no screen, shows
// nothing without one (a message box then answers OK).
struct UiRecorder {
    bool (*active)();
    void (*errorBox)(int32_t code);
    void (*beep)();
    int (*message)(const char* text, const char* caption, uint32_t style);   // the answer
    bool (*shellOpen)(const char* path);
};
void SetUiRecorder(const UiRecorder* recorder);
// True while a recorder takes the notifications: the dialogs that would
// ask the user then ask nothing (each says what it does instead).
bool IsUiRecorded();
// Shared by both bodies: the recorder while it takes the notifications,
// otherwise null.
const UiRecorder* ActiveUiRecorder();
