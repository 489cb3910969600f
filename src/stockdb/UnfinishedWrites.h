// The temporary files of whole-file writes that a program ended inside its
// save left behind (stock.dat.~tmp beside a whole stock.dat): removed at
// start, before any table is read, so that nothing grows from run to run.
// Only names that end in the temporary suffix are touched; none is read.
#pragma once

#include <cstddef>

// The folders of the data root looked in: the root itself and its table
// folders.
constexpr int kUnfinishedWriteFolders = 4;
extern const char* const kUnfinishedWriteFolderNames[kUnfinishedWriteFolders];

struct UnfinishedWriteSweep {
    int removed;
    int kept;                 // could not be removed
    char firstKept[520];      // the first of them, relative to the data root
    int firstKeptError;
};

// Removes the temporary files of the data root (the current folder) and of
// its table folders. Says nothing itself.
UnfinishedWriteSweep RemoveUnfinishedWrites();

// The start-up step: RemoveUnfinishedWrites, and one box naming the first
// file that could not be removed (with the reason and how many more).
void RemoveUnfinishedWritesForStartup();
