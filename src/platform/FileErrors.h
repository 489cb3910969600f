// Why a file operation failed, in the user's words. One table of the Win32
// errors that reading and writing files meet, shared by the error box of
// the lower layers (ShowErrorCodeBox) and by every message that lists
// failed files with their reasons, so that one error reads the same
// wherever it is told.
#pragma once

#include <cstddef>
#include <cstdint>

// Win32 errors of a file operation, besides those Platform.h names.
constexpr int32_t kErrorWriteProtected = 19;
constexpr int32_t kErrorLockViolation = 33;
constexpr int32_t kErrorHandleDiskFull = 39;
constexpr int32_t kErrorDiskFull = 112;

// The reason in words when the table knows the error: true and the text;
// false (out untouched) otherwise.
bool DescribeKnownFileError(int32_t error, char* out, size_t size);

// The reason in words; an error the table does not know as its code,
// followed by the system's own text when the platform gives one.
void DescribeFileError(int32_t error, char* out, size_t size);

// The text of the error box: the reason in words, else the system's text,
// else "なんらかのエラーが発生しました。エラーコードは %d です。".
void FormatErrorBoxText(int32_t error, char* out, size_t size);

// The system's text for a Win32 error, code page 932, without the line
// break it ends with: false (and an empty text) when the platform has none.
// Each body of the platform gives its own.
bool PlatformSystemErrorText(int32_t error, char* out, size_t size);
