// Dialog 201: moving groups up and down and copying a group's conditions or
// members onto another, on the edit copy of the group table.
#pragma once

#include <windows.h>

// The dialog's result (IDOK, IDCANCEL), or 0 when a simulator holds the
// edit copy and the user was told so.
INT_PTR RunGroupMoveCopyDialog();
