// The dialog in which the user picks where prices come from (the price
// service, the second service or the broker) and enters the logins.
#pragma once

// 1 when the start may go on with the data source that the settings now
// hold (the user's OK), 0 when the user cancelled.
int RunDataSourceDialog();

// True once the main window was closed while the first start ran: its
// dialog and downloads let messages through, and a close may reach the
// window that is still hidden behind them. The start then ends at its next
// step instead of going on without a window.
bool IsFirstStartClosed();
// What the native build, which has no window, answers (tests set it).
extern bool g_firstStartClosed;
