// The reasons of failed file operations in words: one table for the error
// box of the lower layers and for every message that lists failed files.
#include "observers/UiEventLog.h"
#include "platform/FileErrors.h"
#include "platform/FileErrorsTexts.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks the words given for failed file operations, both by DescribeFileError and by the error
// box. Known numbers run through one table and must read the same in both places. Unknown ones are
// compared with a text built here, which follows the platform in whether it has words of its own.
// The last test shows a box and reads it back from the event log.
struct KnownError {
    int32_t error;
    const char* text;
};

// Several numbers may share one text: 32 and 33 both read as in use, 39 and 112 both as a full
// disk.
constexpr KnownError kKnownErrors[] = {
    {5, kTextFileAccessDenied},   {19, kTextFileWriteProtected}, {32, kTextFileInUse},
    {33, kTextFileInUse},         {39, kTextFileDiskFull},       {112, kTextFileDiskFull},
    {3, kTextFileFolderMissing},  {2, kTextFileMissing},         {8, kTextFileNoMemory},
    {29, kTextFileWriteFailed},   {30, kTextFileReadFailed},
};

// What an unknown code reads as: its number, with the system's text where
// the platform gives one.
std::string UnknownCodeText(int32_t error)
{
    char system[256], text[512];
    // Asks the same platform function as the code under test, so the expectation holds on systems
    // with and without a text for the number.
    if (PlatformSystemErrorText(error, system, sizeof system))
        snprintf(text, sizeof text, kTextFileErrorCodeWithText, static_cast<int>(error), system);
    else
        snprintf(text, sizeof text, kTextFileErrorCode, static_cast<int>(error));
    return text;
}

TEST(FileErrors, TheErrorsOfAFileOperationReadInWords)
{
    char text[256];
    for (const KnownError& known : kKnownErrors) {
        DescribeFileError(known.error, text, sizeof text);
        EXPECT_STREQ(text, known.text) << known.error;
        FormatErrorBoxText(known.error, text, sizeof text);
        EXPECT_STREQ(text, known.text) << known.error << ": the error box says the same";
    }
}

TEST(FileErrors, AnUnknownCodeIsItsNumberWithTheSystemsTextWhereThereIsOne)
{
    char text[512];
    // None of the three is in the table above, so each must take the way for unknown codes.
    for (int32_t error : {1392, 1117, 87}) {
        DescribeFileError(error, text, sizeof text);
        EXPECT_EQ(std::string(text), UnknownCodeText(error)) << error;
        // The line above uses the same format on both sides and would pass even if the format had
        // lost the number. This one looks for the digits themselves.
        EXPECT_EQ(std::string(text).find(std::to_string(error)) != std::string::npos, true) << error;
    }
    char system[256];
    FormatErrorBoxText(1392, text, sizeof text);
    if (PlatformSystemErrorText(1392, system, sizeof system)) {
        // For an unknown code the box differs from DescribeFileError: it shows the system's text
        // alone, without the number.
        EXPECT_STREQ(text, system);
    } else {
        char expected[128];
        snprintf(expected, sizeof expected, kTextErrorBoxUnknown, 1392);
        EXPECT_STREQ(text, expected);
    }
}

TEST(FileErrors, TheErrorBoxNamesTheReasonInWords)
{
    const bool recordOnly = g_uiRecordOnly;
    g_uiRecordOnly = true;
    ResetUiEventLog();
    ShowErrorCodeBox(nullptr, 112);
    // Put back right after the call and before the checks, so later tests find the flag as it was.
    g_uiRecordOnly = recordOnly;
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    EXPECT_EQ(g_uiEventLog.lastErrorCode, 112);
    EXPECT_STREQ(g_uiEventLog.lastErrorText, kTextFileDiskFull);
}

}  // namespace
