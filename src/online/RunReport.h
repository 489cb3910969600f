// What went wrong in one online run, told once at its end: the items that
// failed (months, files), the first error of each kind, and where the
// communication log lies, instead of a box per failure on the way. Runs
// nest (the price download inside the online update): only the outermost
// end tells.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kRunReportItems = 8;
constexpr int kRunReportErrorKinds = 4;
constexpr size_t kRunReportLabelBytes = 96;

struct RunReport {
    int depth;
    int failures;                                        // every failed item
    char items[kRunReportItems][kRunReportLabelBytes];   // the first of them
    int errorKinds;
    uint32_t errors[kRunReportErrorKinds];               // the first of each kind
    char errorItems[kRunReportErrorKinds][kRunReportLabelBytes];
    bool stopped;
};
extern RunReport g_runReport;

void BeginRunReport();
bool IsRunReportOpen();
// A failed item and its error (0: none known).
void NoteRunFailure(const char* label, uint32_t error);
// A file of the run that could not be used (a price archive the import
// refuses): noted and logged while a run is open (true), else nothing.
bool NoteRunFileRefused(const char* fileName, uint32_t error);
// The user stopped the run: logged at once, told at the end.
void NoteRunStopped();
bool RunWasStopped();
// Ends one level; the outermost shows the summary when there is anything
// to tell (true then).
bool EndRunReport();
// The summary's text; the log folder is named as given.
size_t FormatRunReport(const RunReport& report, const char* logFolder, char* out, size_t size);
