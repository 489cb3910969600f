// What the savers that run at exit report: 0 when the file was written, a
// Win32 error code when writing failed, or kNothingSaved when this build
// keeps no such table, so that there was nothing to write. The exit
// sequence reports failures and never takes kNothingSaved for one.
#pragma once

#include <cstdint>

constexpr int32_t kNothingSaved = -2;

// A table saved with its rotating backups (BACKUP\<stem>01..03.dat): what
// became of the file itself and of its backups, apart. The backups turn
// only after the file was written, so a file that failed leaves them as
// they were, and backups that failed mean the file itself was saved.
struct TableSaveOutcome {
    int32_t file;      // 0, kNothingSaved, or the write's error: the file kept its former contents
    int32_t backups;   // 0, or the first error of turning the backups
};
