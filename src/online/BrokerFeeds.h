// The broker's two worker threads as the rest of the program sees them
// together: the real-time polling thread (RealtimeFeed.h) and the
// past-price thread (HistoryFeed.h), handed down to the stop rules below
// them, and the exit's shutdown.
#pragma once

// Start-up: the stop rules (BrokerStop.h) reach both feeds through their
// own calls, without the menus (app/ puts those in).
void ResetBrokerFeedHooks();
// Exit: stops real-time polling, then closes what the requests share.
void ShutdownBrokerApi();
