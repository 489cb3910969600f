/*
 * Gathers the failures of an online run in g_runReport and shows them in one message box.
 * BeginRunReport and EndRunReport must be paired, since they count the nesting depth; the
 * outermost begin clears the record and the outermost end formats it. In between, the Note
 * functions add items, causes and the stop. The record is not cleared at the end, so RunWasStopped
 * still answers for the last run until the next one begins.
 */
#include "online/RunReport.h"

#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/RunReportTexts.h"
#include "platform/Ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

RunReport g_runReport = {};

namespace {

constexpr size_t kSummaryBytes = 4096;
constexpr size_t kFolderBytes = 512;

// Keeps used at size - 1 or below when a text is cut, so that later calls stay inside the buffer:
// with size 10 and 6 used, a text of 8 characters leaves used at 9.
void Append(char* out, size_t size, size_t* used, const char* format, ...)
{
    if (*used >= size) return;
    va_list arguments;
    va_start(arguments, format);
    const int n = vsnprintf(out + *used, size - *used, format, arguments);
    va_end(arguments);
    if (n > 0) *used = *used + static_cast<size_t>(n) < size ? *used + static_cast<size_t>(n) : size - 1;
}

// The address a failure on the way went to, as its request noted it, so
// that the summary names the server actually asked (an override's host and
// port), not the one built in.
void NoteErrorAddress(uint32_t error, char* address)
{
    address[0] = 0;
    if (!IsTransportFailure(error)) return;
    const TransferOutcome outcome = LastTransferOutcome();
    // The last outcome may belong to another request; its address is taken only when it matches
    // this failure.
    if (!IsOutcomeOfFailure(outcome, error)) return;
    FormatTransferAddress(outcome, address, kRunReportAddressBytes);
}

void NoteErrorKind(const char* label, uint32_t error)
{
    RunReport& report = g_runReport;
    for (int i = 0; i < report.errorKinds; ++i)
        // Failures of one cause are told once, by the first of them.
        if (IsSameCause(report.errors[i], error)) return;
    // With the table full a further cause is dropped, though NoteRunFailure has already counted
    // the failure.
    if (report.errorKinds == kRunReportErrorKinds) return;
    report.errors[report.errorKinds] = error;
    snprintf(report.errorItems[report.errorKinds], kRunReportLabelBytes, "%s", label);
    NoteErrorAddress(error, report.errorAddresses[report.errorKinds]);
    ++report.errorKinds;
}

}  // namespace

void BeginRunReport()
{
    // Only the outermost level clears the record; a nested run adds to what its caller has noted.
    if (g_runReport.depth == 0) g_runReport = RunReport{};
    ++g_runReport.depth;
}

bool IsRunReportOpen() { return g_runReport.depth > 0; }

void NoteRunFailure(const char* label, uint32_t error)
{
    RunReport& report = g_runReport;
    if (report.failures < kRunReportItems)
        snprintf(report.items[report.failures], kRunReportLabelBytes, "%s", label ? label : "");
    // Counts on past the stored items, so that the summary can tell how many are not listed: 11
    // failures give 8 lines and a remainder of 3.
    ++report.failures;
    if (error) NoteErrorKind(label ? label : "", error);
}

bool NoteRunFileRefused(const char* fileName, uint32_t error)
{
    if (!IsRunReportOpen()) return false;
    WriteCommLog(kTextRunLogLabel, nullptr, 0, fileName, error, 0, nullptr);
    NoteRunFailure(fileName, error);
    return true;
}

void NoteRunStopped()
{
    // Logged on the first call only, however many levels of the run report the same stop.
    if (!g_runReport.stopped) WriteCommLog(kTextRunLogLabel, nullptr, 0, nullptr, kNetErrorStopped, 0, kTextRunStoppedLog);
    g_runReport.stopped = true;
}

bool RunWasStopped() { return g_runReport.stopped; }

// Works only from the report passed in and cuts the text to size, which must be at least 1 because
// the first byte is written unconditionally. Returns the length without the terminator.
size_t FormatRunReport(const RunReport& report, const char* logFolder, char* out, size_t size)
{
    size_t used = 0;
    out[0] = 0;
    if (report.stopped) Append(out, size, &used, "%s\r\n", kTextRunStoppedSummary);
    if (report.failures > 0) {
        if (used) Append(out, size, &used, "\r\n");
        // This text, like kTextRunMoreItems, kTextRunErrorAddress and kTextRunLogPointer, is
        // itself the format string, so its placeholders must match the argument given here.
        Append(out, size, &used, kTextRunFailedHead, report.failures);
        Append(out, size, &used, "\r\n");
        const int shown = report.failures < kRunReportItems ? report.failures : kRunReportItems;
        for (int i = 0; i < shown; ++i) Append(out, size, &used, "  %s\r\n", report.items[i]);
        if (report.failures > shown) {
            Append(out, size, &used, "  ");
            Append(out, size, &used, kTextRunMoreItems, report.failures - shown);
            Append(out, size, &used, "\r\n");
        }
    }
    if (report.errorKinds > 0) {
        Append(out, size, &used, "\r\n%s\r\n", kTextRunFirstErrors);
        for (int i = 0; i < report.errorKinds; ++i) {
            char error[kCommLogResultBytes];
            FormatFailureCause(report.errors[i], error, sizeof error);
            Append(out, size, &used, "  %s: %s", report.errorItems[i], error);
            if (report.errorAddresses[i][0]) Append(out, size, &used, kTextRunErrorAddress, report.errorAddresses[i]);
            Append(out, size, &used, "\r\n");
        }
    }
    if (report.failures > 0 || report.stopped) {
        Append(out, size, &used, "\r\n");
        Append(out, size, &used, kTextRunLogPointer, logFolder ? logFolder : "");
    }
    return used;
}

bool EndRunReport()
{
    // Testing for 0 first keeps an end without a begin from making the depth negative.
    if (g_runReport.depth == 0 || --g_runReport.depth > 0) return false;
    if (g_runReport.failures == 0 && !g_runReport.stopped) return false;
    char folder[kFolderBytes];
    if (!GetCommLogFolder(folder, sizeof folder)) folder[0] = 0;
    char text[kSummaryBytes];
    FormatRunReport(g_runReport, folder, text, sizeof text);
    // A run that was only stopped gets the information icon; one with failures gets the
    // exclamation mark.
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle,
                    kMsgOk | (g_runReport.failures ? kMsgIconExclamation : kMsgIconInformation));
    return true;
}
