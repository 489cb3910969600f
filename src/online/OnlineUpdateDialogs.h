// The two dialogs of the online update: dialog 212 (the update notice) and
// dialog 230 (update complete), whose button 2 writes the robot-link files.
#pragma once

#include <cstddef>

// The length of each of dialog 230's three texts, its terminator included.
constexpr size_t kUpdateDoneTextBytes = 64;

// What the dialogs last showed; both builds record it. The native build
// and the Windows tests (g_uiRecordOnly) show nothing and take
// noticeAnswer as dialog 212's answer (1 run, 2 skip).
struct UpdateDialogRecord {
    int noticesShown;
    char notes[2048];
    int noticeAnswer;
    int doneShown;
    char doneTitle[kUpdateDoneTextBytes];
    char doneTexts[3][kUpdateDoneTextBytes];
    bool robotButtonEnabled;
};
extern UpdateDialogRecord g_updateDialogRecord;
// Dialog 212 with the release notes; 1 when the user chose to update.
int ShowUpdateNotice(const char* notes);
// Dialog 230 headed by title (what the run brought); button 2 enabled as told.
void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled);
