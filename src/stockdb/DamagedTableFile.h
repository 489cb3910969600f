// A user table's file (stock.dat, grp.dat, tline.dat, memo.dat) that is
// there but cannot be used is never written over: it is moved aside under a
// dated name of its own in the data folder, the table comes from the newest
// backup that loads or from its defaults, and the user is told once which
// file was bad, what was used instead and where the bad file now lies.
#pragma once

#include <cstddef>
#include <cstdint>

// Renames the file (relative to the current folder) to
// "<name>_damaged_<yyyymmdd>_<hhmmss>.dat", its name without the extension
// and the local date and time, with "_2" to "_99" after the time when a
// copy of the same second exists. The rename refuses an existing name, so
// no kept copy is ever replaced. 0 with the new name in kept, or the
// rename's Win32 error (the file then stays where it was).
int32_t MoveDamagedFileAside(const char* file, char* kept, size_t size);

// One message box: head (which file did not load and what the table was
// taken from), then where the bad file was kept, or, when it could not be
// moved (keepError), that the file stays as it is and is not written over
// in this run.
void TellDamagedFileFallBack(const char* head, const char* file, int32_t keepError, const char* kept);
