// What the online update's two dialogs (the update notice and the update
// done) last showed. Where the notifications are recorded (UiRecordsOnly)
// they show nothing and the notice takes noticeAnswer (1 run, 2 skip).
// Linking this file installs the record.
#pragma once

#include "online/OnlineUpdate.h"

struct UpdateDialogRecord {
    int noticesShown;
    char notes[kUpdateNotesBytes];
    int noticeAnswer;
    int doneShown;
    char doneTitle[kUpdateDoneTextBytes];
    char doneTexts[3][kUpdateDoneTextBytes];
    bool robotButtonEnabled;
};
extern UpdateDialogRecord g_updateDialogRecord;
