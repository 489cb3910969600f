// Keeps the program responsive while the user-interface thread waits for
// long work: removes and dispatches the messages waiting in its queue.
#pragma once

// Runs the program's pump (a bounded batch per call, so that a flood cannot
// hold the caller) and returns. Before the program sets its pump, and in
// the native build, which has no queue, it returns at once.
void PumpPendingMessages();
// The program's own handling of waiting messages (its modeless dialogs and
// accelerators first), set once at start-up on the user-interface thread.
void SetMessagePump(void (*pump)());
// True on the thread that set the pump, and anywhere before one is set:
// only that thread's windows may be pumped and its progress window asked.
bool IsMessagePumpThread();
