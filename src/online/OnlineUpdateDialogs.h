// The two dialogs of the online update: dialog 212 (the update notice) and
// dialog 230 (update complete), whose button 2 writes the robot-link files.
#pragma once

#include <cstddef>

// The length of each of dialog 230's three texts, its terminator included.
constexpr size_t kUpdateDoneTextBytes = 64;

// The release notes dialog 212 shows at most (with the ending zero).
constexpr size_t kUpdateNotesBytes = 2048;
// Told what each dialog is about to show; one that answers (returns true)
// takes the dialog's place, the notice's answer in *answer (1 run, 2
// skip). None in the program: a test installs one to see the dialogs and
// answer them without a window. The native body, without windows, shows
// nothing (the notice then answers 0: no update).
struct UpdateDialogObserver {
    bool (*notice)(const char* notes, int* answer);
    bool (*done)(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled);
};
void SetUpdateDialogObserver(const UpdateDialogObserver* observer);
// Shared by both bodies: the observer, or null.
const UpdateDialogObserver* CurrentUpdateDialogObserver();
// Dialog 212 with the release notes; 1 when the user chose to update.
int ShowUpdateNotice(const char* notes);
// Dialog 230 headed by title (what the run brought); button 2 enabled as told.
void ShowUpdateDone(const char* title, const char (&texts)[3][kUpdateDoneTextBytes], bool robotLinkEnabled);
