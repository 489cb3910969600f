// The observer the two dialogs of the online update answer to first.
#include "online/OnlineUpdateDialogs.h"

namespace {
const UpdateDialogObserver* s_updateDialogObserver = nullptr;
}

void SetUpdateDialogObserver(const UpdateDialogObserver* observer) { s_updateDialogObserver = observer; }
const UpdateDialogObserver* CurrentUpdateDialogObserver() { return s_updateDialogObserver; }
