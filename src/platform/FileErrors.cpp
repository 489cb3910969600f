/*
 * Turns a Win32 error code into text by trying sources in order: the table of file errors, the
 * platform's own text, then the bare code. The table comes first so that a known error reads alike
 * in a list and in the error box. For other errors the list form prints the code beside the
 * system's text, while the box shows that text alone.
 */
#include "platform/FileErrors.h"

#include "platform/FileErrorsTexts.h"
#include "platform/Platform.h"

#include <cstdio>

namespace {

struct Reason {
    int32_t error;
    const char* text;
};

// Different codes may share a text, as the two disk-full ones do.
constexpr Reason kReasons[] = {
    {kErrorAccessDenied, kTextFileAccessDenied},   {kErrorWriteProtected, kTextFileWriteProtected},
    {kErrorSharingViolation, kTextFileInUse},       {kErrorLockViolation, kTextFileInUse},
    {kErrorDiskFull, kTextFileDiskFull},            {kErrorHandleDiskFull, kTextFileDiskFull},
    {kErrorPathNotFound, kTextFileFolderMissing},   {kErrorFileNotFound, kTextFileMissing},
    {kErrorNotEnoughMemory, kTextFileNoMemory},     {kErrorWriteFault, kTextFileWriteFailed},
    {kErrorReadFault, kTextFileReadFailed},
};

}  // namespace

bool DescribeKnownFileError(int32_t error, char* out, size_t size)
{
    for (const Reason& reason : kReasons)
        if (reason.error == error) {
            snprintf(out, size, "%s", reason.text);
            return true;
        }
    return false;
}

void DescribeFileError(int32_t error, char* out, size_t size)
{
    if (DescribeKnownFileError(error, out, size)) return;
    char system[256];
    if (PlatformSystemErrorText(error, system, sizeof system))
        snprintf(out, size, kTextFileErrorCodeWithText, static_cast<int>(error), system);
    else
        snprintf(out, size, kTextFileErrorCode, static_cast<int>(error));
}

void FormatErrorBoxText(int32_t error, char* out, size_t size)
{
    if (DescribeKnownFileError(error, out, size)) return;
    // A false here may have emptied out; the last format writes it anew.
    if (PlatformSystemErrorText(error, out, size)) return;
    snprintf(out, size, kTextErrorBoxUnknown, static_cast<int>(error));
}
