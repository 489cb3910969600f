/*
 * Takes the program's notifications through a recorder table registered during static
 * initialization and writes them to one global log. The four recording functions and the reset
 * share a lock; tests read the log directly, without it. A test resets the log, sets nextAnswer if
 * a box must be answered, runs the code and then reads the counts.
 */
#include "observers/UiEventLog.h"

#include "platform/FileErrors.h"
#include "platform/Ui.h"

#include <cstdio>
#include <mutex>

UiEventLog g_uiEventLog;
bool g_uiRecordOnly = false;

namespace {

std::mutex s_logLock;

void RecordErrorBox(int32_t code)
{
    std::lock_guard<std::mutex> hold(s_logLock);
    ++g_uiEventLog.errorBoxes;
    g_uiEventLog.lastErrorCode = code;
    FormatErrorBoxText(code, g_uiEventLog.lastErrorText, sizeof g_uiEventLog.lastErrorText);
}

void RecordBeep()
{
    std::lock_guard<std::mutex> hold(s_logLock);
    ++g_uiEventLog.beeps;
}

int RecordMessage(const char* text, const char* caption, uint32_t style)
{
    std::lock_guard<std::mutex> hold(s_logLock);
    ++g_uiEventLog.messages;
    snprintf(g_uiEventLog.lastMessage, sizeof g_uiEventLog.lastMessage, "%s", text ? text : "");
    snprintf(g_uiEventLog.lastCaption, sizeof g_uiEventLog.lastCaption, "%s", caption ? caption : "");
    constexpr int kKeptCaptions = static_cast<int>(sizeof g_uiEventLog.captions / sizeof g_uiEventLog.captions[0]);
    // Once eight captions are kept captionCount stands still; later boxes show only in messages
    // and lastCaption.
    if (g_uiEventLog.captionCount < kKeptCaptions)
        snprintf(g_uiEventLog.captions[g_uiEventLog.captionCount++], sizeof g_uiEventLog.captions[0], "%s",
                 g_uiEventLog.lastCaption);
    g_uiEventLog.lastStyle = style;
    int answer = g_uiEventLog.nextAnswer ? g_uiEventLog.nextAnswer : kAnswerOk;
    // An answer serves one box only; the next one gets OK unless the test sets it again.
    g_uiEventLog.nextAnswer = 0;
    return answer;
}

bool RecordShellOpen(const char* path)
{
    std::lock_guard<std::mutex> hold(s_logLock);
    ++g_uiEventLog.shellOpens;
    snprintf(g_uiEventLog.lastShellOpen, sizeof g_uiEventLog.lastShellOpen, "%s", path ? path : "");
    return true;
}

const UiRecorder kRecorder = {UiRecordsOnly, RecordErrorBox, RecordBeep, RecordMessage, RecordShellOpen};
[[maybe_unused]] const bool s_installed = (SetUiRecorder(&kRecorder), true);

}  // namespace

void ResetUiEventLog()
{
    std::lock_guard<std::mutex> hold(s_logLock);
    // Clears nextAnswer too, so an answer has to be set after the reset, not before.
    g_uiEventLog = UiEventLog{};
}

#ifdef _WIN32
bool UiRecordsOnly() { return g_uiRecordOnly; }
#else
bool UiRecordsOnly() { return true; }
#endif
