#include "chart/Memos.h"

#include "stockdb/SaveOutcome.h"

// The memo table is not kept by this build yet: there is no deletion to
// undo, nothing is read, and memo.dat is never written over.
void ClearMemoUndo() {}
void LoadMemoFile() {}
int32_t SaveMemoFile() { return kNothingSaved; }
