// What went wrong in one online run, told once at its end: the items that
// failed (months, files), the first error of each kind, and where the
// communication log lies, instead of a box per failure on the way. Runs
// nest (the price download inside the online update): only the outermost
// end tells.
#pragma once

#include "online/TransferEnd.h"

#include <cstddef>
#include <cstdint>

constexpr int kRunReportItems = 8;
constexpr int kRunReportErrorKinds = 4;
constexpr size_t kRunReportLabelBytes = 96;
constexpr size_t kRunReportAddressBytes = kTransferHostBytes + 8;

struct RunReport {
    int depth;
    int failures;                                        // every failed item
    char items[kRunReportItems][kRunReportLabelBytes];   // the first of them
    int errorKinds;
    uint32_t errors[kRunReportErrorKinds];               // the first of each kind
    char errorItems[kRunReportErrorKinds][kRunReportLabelBytes];
    // "host:port" that the first of each kind went to (empty when unknown)
    char errorAddresses[kRunReportErrorKinds][kRunReportAddressBytes];
    bool stopped;
};
extern RunReport g_runReport;

void BeginRunReport();
bool IsRunReportOpen();
// A failed item and its error (0: none known). A failure on the way
// keeps the address that the calling thread's last request went to, when
// that request ended with the same cause.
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
