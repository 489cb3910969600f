// The log in the Wine prefix's own local application data folder, through
// the shell's special folder and the W functions (the file's name is
// Japanese); what the test adds is taken out again.
#include "OnlineTestSupport.h"

#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommLogInPrefix, LineLandsInTheLocalApplicationDataFolder)
{
    char folder[1024];
    ASSERT_TRUE(GetCommLogFolder(folder, sizeof folder));
    const std::string path = std::string(folder) + "\\" + kExpectLogFile;
    EXPECT_NE(std::string(folder).find("\\Velmora22"), std::string::npos);
    EXPECT_TRUE(PlatformFolderExists(folder));

    int64_t size = 0;
    char* before = LoadWholeFile(path.c_str(), &size, true);
    const std::string kept = before ? std::string(before, static_cast<size_t>(size)) : std::string();
    FreeWholeFile(before);

    WriteCommLog("diagnosis-test", "127.0.0.1", 0, "prefix-check", 12029, 3, nullptr);
    char* after = LoadWholeFile(path.c_str(), &size, true);
    ASSERT_NE(after, nullptr);
    const std::string text(after, static_cast<size_t>(size));
    FreeWholeFile(after);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    EXPECT_NE(text.find("127.0.0.1  prefix-check  "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    if (kept.empty())
        PlatformDeleteFile(path.c_str());
    else
        WriteWholeFile(path.c_str(), kept.data(), static_cast<int64_t>(kept.size()));
}

}  // namespace
