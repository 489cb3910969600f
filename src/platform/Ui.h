// The user-facing notifications that portable code raises: the error box for
// a Win32 error code and the refusal beep. The Windows body shows them; the
// native body records them so that tests can see what the user would have
// been shown.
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

// What the native body recorded (tests only; the Windows body leaves it).
struct UiEventLog {
    int errorBoxes;
    int32_t lastErrorCode;
    char lastErrorText[512];     // code page 932: the error box's text
    int beeps;
    int messages;
    char lastMessage[2048];      // code page 932
    int nextAnswer;              // what the next message box answers (0 = OK)
    char lastCaption[64];        // code page 932
    int captionCount;            // of the boxes whose captions are kept below
    char captions[8][64];        // the first eight boxes' captions, in order
    uint32_t lastStyle;
    int shellOpens;
    char lastShellOpen[520];     // code page 932
};
extern UiEventLog g_uiEventLog;
void ResetUiEventLog();
// Tests of the Windows build set this so that no box waits for a click:
// the notifications are then only recorded, as in the native build.
extern bool g_uiRecordOnly;
// Shared by both bodies.
void RecordErrorBox(int32_t code);
void RecordBeep();
int RecordMessage(const char* text, const char* caption = nullptr, uint32_t style = 0);
bool RecordShellOpen(const char* path);
