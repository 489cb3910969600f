// The data folder's lock: one holder per folder however the folder is
// written, none between two folders, and free again once released.
#include "platform/Cp932_win.h"
#include "platform/FolderLock_win.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Takes locks on temporary folders and checks that one folder has one holder whatever way its path
// is written. The helpers turn a path into other spellings of the same folder, and the tests offer
// these to TakeFolderLock and FolderLockName. All locks are taken by this one process, so a second
// take is refused even to the process that holds the first. first_ is shared with TearDown, which
// releases it; the other locks are local to their test.
std::string Upper(std::string text)
{
    // The parameter is unsigned because toupper is undefined for negative values, which a plain
    // char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The folder's 8.3 name where the system has one.
std::string ShortName(const std::string& folder)
{
    wchar_t shorter[1024];
    const std::wstring wide = WideFromCp932(folder.c_str());
    DWORD length = GetShortPathNameW(wide.c_str(), shorter, 1024);
    // 0 means failure, and a value of 1024 or more is the size needed when the buffer is too
    // small. In both cases the buffer holds no usable name.
    return length > 0 && length < 1024 ? Cp932FromWide(shorter) : std::string();
}

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTemporaryFolder("velmora-lock");
        other_ = MakeTemporaryFolder("velmora-lock-other");
        // With backslashes throughout, the spelling from WithSlashes is sure to differ from the
        // folder's own.
        std::replace(folder_.begin(), folder_.end(), '/', '\\');
        // The folder must exist for the spelling "sub\.." and for the lock on a folder inside the
        // held one.
        CreateDirectoryA((folder_ + "\\sub").c_str(), nullptr);
    }
    void TearDown() override
    {
        // Also runs where first_ was never taken or is already released, so releasing an empty
        // lock must do nothing.
        ReleaseFolderLock(&first_);
        RemoveFolderTree(folder_);
        RemoveFolderTree(other_);
    }

    std::string folder_, other_;
    FolderLock first_;
};

TEST_F(FolderLockTest, ASecondTakeOfTheFolderIsRefusedInEverySpelling)
{
    // Starts at 99 so that the 0 below can only come from the call.
    uint32_t holder = 99;
    ASSERT_EQ(TakeFolderLock(folder_.c_str(), &first_, &holder), FolderLockResult::Taken);
    EXPECT_EQ(holder, 0u);
    EXPECT_NE(first_.mapping, nullptr);

    std::vector<std::string> spellings = {folder_, Upper(folder_), Lower(folder_), folder_ + "\\", folder_ + "\\\\",
                                          WithSlashes(folder_), folder_ + "\\sub\\..", folder_ + "\\.\\"};
    const std::string shortName = ShortName(folder_);
    if (!shortName.empty()) spellings.push_back(shortName);
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        FolderLock second;
        // Cleared each round, so the process id has to come from this refusal and not from the one
        // before.
        holder = 0;
        EXPECT_EQ(TakeFolderLock(spelling.c_str(), &second, &holder), FolderLockResult::HeldElsewhere);
        EXPECT_EQ(holder, GetCurrentProcessId()) << "the holder's process is told";
        EXPECT_EQ(second.mapping, nullptr);
        ReleaseFolderLock(&second);   // nothing to release: the first keeps the folder
    }
    // Releasing the refused locks must not have freed the folder, so it is tried once more after
    // all rounds.
    FolderLock again;
    EXPECT_EQ(TakeFolderLock(folder_.c_str(), &again, &holder), FolderLockResult::HeldElsewhere);
}

TEST_F(FolderLockTest, AnotherFolderIsNotHeldAndAReleasedFolderIsFree)
{
    uint32_t holder = 0;
    ASSERT_EQ(TakeFolderLock(folder_.c_str(), &first_, &holder), FolderLockResult::Taken);
    FolderLock other, sub;
    EXPECT_EQ(TakeFolderLock(other_.c_str(), &other, &holder), FolderLockResult::Taken);
    EXPECT_EQ(TakeFolderLock((folder_ + "\\sub").c_str(), &sub, &holder), FolderLockResult::Taken)
        << "a folder inside the held one is a folder of its own";
    ReleaseFolderLock(&other);
    ReleaseFolderLock(&sub);

    ReleaseFolderLock(&first_);
    EXPECT_EQ(first_.mapping, nullptr);
    FolderLock next;
    // Taken in another spelling than the one released, which shows that the release freed the
    // folder and not just one way of writing it.
    EXPECT_EQ(TakeFolderLock(Upper(folder_).c_str(), &next, &holder), FolderLockResult::Taken);
    ReleaseFolderLock(&next);
}

TEST_F(FolderLockTest, NamesAreOneForEverySpellingAndFitAnObjectName)
{
    wchar_t name[128], upper[128], other[128];
    ASSERT_TRUE(FolderLockName(folder_.c_str(), name, 128));
    ASSERT_TRUE(FolderLockName((Upper(folder_) + "\\").c_str(), upper, 128));
    ASSERT_TRUE(FolderLockName(other_.c_str(), other, 128));
    EXPECT_STREQ(name, upper);
    EXPECT_STRNE(name, other);
    // Windows allows a backslash in an object's name only behind the namespace, so the path's own
    // separators may not appear there. The search starts after the six characters of "Local\".
    EXPECT_EQ(wcschr(name + wcslen(L"Local\\"), L'\\'), nullptr) << "no backslash after the namespace";
    EXPECT_FALSE(FolderLockName("", name, 128));
    // Eight characters hold the prefix, one more and the end. A name cut to that length would be
    // alike for different folders.
    EXPECT_FALSE(FolderLockName(folder_.c_str(), name, 8)) << "a name that does not fit is refused";
}

}  // namespace
