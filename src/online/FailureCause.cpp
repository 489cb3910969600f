/*
 * Turns an error number into the words shown to the user. The number is first reduced to a
 * TransferEnd, and one switch gives that end its words; a null result there is also what tells
 * other errors from a failure on the way. A stop has its own words, and errors without words fall
 * back to FormatErrorNumber.
 */
#include "online/FailureCause.h"

#include "online/CommLog.h"
#include "online/FailureCauseTexts.h"
#include "online/RequestRun.h"

#include <cstdio>

namespace {

constexpr uint32_t kMillisecondsPerSecond = 1000;

// The words of an end that failed on the way; null for the others.
const char* WordsOfEnd(TransferEnd end)
{
    switch (end) {
    case TransferEnd::Refused: return kTextCauseUnreachable;
    case TransferEnd::NameNotFound: return kTextCauseNameNotFound;
    case TransferEnd::NoAnswer: return kTextCauseNoAnswer;
    case TransferEnd::Reset: return kTextCauseReset;
    case TransferEnd::Cut: return kTextCauseCut;
    case TransferEnd::TooLarge: return kTextCauseTooLarge;
    case TransferEnd::RedirectLoop: return kTextCauseRedirectLoop;
    case TransferEnd::RedirectElsewhere: return kTextCauseRedirectElsewhere;
    default: return nullptr;
    }
}

// snprintf returns the length it wanted: with size 16 and a result of 40, 15 characters were
// written. A negative result counts as 0.
size_t Written(int n, size_t size)
{
    if (n < 0) return 0;
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

}  // namespace

bool IsTransportFailure(uint32_t error) { return WordsOfEnd(TransferEndOfError(error)) != nullptr; }

bool IsSameCause(uint32_t a, uint32_t b)
{
    return a == b || (IsTransportFailure(a) && TransferEndOfError(a) == TransferEndOfError(b));
}

size_t FormatFailureCause(uint32_t error, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    const TransferEnd end = TransferEndOfError(error);
    if (end == TransferEnd::Stopped) return Written(snprintf(out, size, "%s", kTextCauseStopped), size);
    const char* words = WordsOfEnd(end);
    if (!words) return static_cast<size_t>(FormatErrorNumber(out, size, error));
    // Declared outside the block below because words may point into it until the last snprintf.
    char filled[kCommLogResultBytes];
    if (end == TransferEnd::NoAnswer) {
        const uint32_t ms = GetRequestDeadlines().connectMs;
        // Rounds up, so that 1500 ms is told as 2 seconds: (1500 + 999) / 1000.
        snprintf(filled, sizeof filled, words, (ms + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond);
        words = filled;
    }
    return Written(snprintf(out, size, kTextCauseWithNumber, words, error), size);
}
