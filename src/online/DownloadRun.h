// The price download run of the data service.
#pragma once

// True while a download run is in progress (the cache flush then offers no
// quit-without-saving choice).
bool IsDownloadRunActive();
