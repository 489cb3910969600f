// Keeps the program responsive while the user-interface thread waits for
// long work: removes and dispatches the messages waiting in its queue.
#pragma once

// Translates and dispatches the messages waiting in the calling thread's
// queue (a bounded batch per call, so that a flood cannot hold the caller)
// and returns. The native build has no queue: it returns at once.
void PumpPendingMessages();
