// What the user is told of a failed request: what happened, in plain words
// (the server could not be reached, gave no answer in time, broke off or
// cut its reply, sent more than the request takes, sent it round in
// redirects), with the error number behind it. The communication log
// keeps the number and the call; a box says what happened.
#pragma once

#include "online/TransferEnd.h"

#include <cstddef>
#include <cstdint>

// True when the request itself failed on the way, so that no answer of the
// server's could be read: every end but Done, Stopped, UnexpectedReply,
// LocalFile and Other (a status, as an HTTP answer, is none of these).
bool IsTransportFailure(uint32_t error);
// True when two errors are told as one cause: the same end of a request,
// or, for the ends that say nothing more (Other, an unexpected reply, a
// local file), the same number.
bool IsSameCause(uint32_t a, uint32_t b);
// "<what happened>（エラー番号 n）" for a failure on the way, the stop in
// words, or the error's own text for anything else; the no-answer words
// name the connect deadline in seconds. Returns the length written.
size_t FormatFailureCause(uint32_t error, char* out, size_t size);
