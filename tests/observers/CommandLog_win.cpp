/*
 * Counts refused long commands through an observer that a static initializer registers with the
 * command dispatch.
 */
#include "observers/CommandLog_win.h"

#include "app/FrameCommands_win.h"

CommandLog g_commandLog = {};

namespace {

void NoteRefusal() { ++g_commandLog.refusedWhileLong; }

[[maybe_unused]] const bool s_installed = (SetLongCommandRefusalObserver(NoteRefusal), true);

}  // namespace
