#include "online/DownloadRun.h"

// No download run exists yet, so none is ever in progress.
bool IsDownloadRunActive() { return false; }
