// The record of the notifications the program raised (error boxes, beeps,
// message boxes, shell opens), kept in place of showing them. Linking this
// file installs the recorder.
#pragma once

#include <cstdint>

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
// the notifications are then only recorded. The native build, without a
// screen, records them always.
extern bool g_uiRecordOnly;
// True while the notifications (and the dialogs that ask) are recorded
// rather than shown.
bool UiRecordsOnly();
