// The broker settings dialog "TSリアルタイム株価の設定" (command 33190).
#pragma once

// Runs the dialog over the main window on working copies of the poll
// interval, the daily limit, the slow-down and the batch; OK stores them and
// saves the private settings at once, Cancel changes nothing.
void OpenRealtimeSettingsDialog();
