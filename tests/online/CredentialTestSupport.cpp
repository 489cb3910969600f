/*
 * Gives the credential tests four special folders of a user below the data folder's root, points
 * the platform's test hooks at them, and writes and reads files there. SetUp runs after the base
 * class's own, which provides root_, and TearDown clears the global hooks before the base class
 * cleans up. Paths handed to the tests use '\', as the program does, and NativeTestPath turns them
 * into the form that the system's file calls take.
 */
#include "CredentialTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Platform.h"
#include "platform/Ui.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void CredentialFoldersTest::SetUp()
{
    DataFolderTest::SetUp();
    const fs::path user = fs::path(root_) / "user";
    local_ = (user / "Local").string();
    documents_ = (user / "Documents").string();
    profile_ = (user / "Profile").string();
    desktop_ = (user / "Desktop").string();
    for (const std::string* folder : {&local_, &documents_, &profile_, &desktop_}) fs::create_directories(*folder);
    // The hooks hold pointers into these strings and not copies, so the strings must not change
    // while a test runs.
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = local_.c_str();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Documents)] = documents_.c_str();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Profile)] = profile_.c_str();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Desktop)] = desktop_.c_str();
    g_platformTestHooks.specialFoldersMissing = false;
    ResetUiEventLog();
}

void CredentialFoldersTest::TearDown()
{
    for (auto& folder : g_platformTestHooks.specialFolders) folder = nullptr;
    g_platformTestHooks.specialFoldersMissing = false;
    DataFolderTest::TearDown();
}

std::string CredentialFoldersTest::UserFolder(const std::string& where) const
{
    if (where == "Local") return local_;
    if (where == "Documents") return documents_;
    if (where == "Profile") return profile_;
    if (where == "Desktop") return desktop_;
    // Any other name, "Data" among them, stands for the data folder itself.
    return root_;
}

// An existing file is replaced. For "Local" and "a/b.dat" the file is written below local_, and
// the returned path ends in "\a\b.dat".
std::string CredentialFoldersTest::Place(const std::string& where, const std::string& relative,
                                         const std::vector<uint8_t>& bytes)
{
    std::string path = relative;
    for (char& c : path)
        if (c == '\\') c = '/';
    const fs::path full = fs::path(UserFolder(where)) / path;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // As the program names it: the folder and the relative part with '\'.
    std::string shown = relative;
    for (char& c : shown)
        if (c == '/') c = '\\';
    return UserFolder(where) + "\\" + shown;
}

std::string CredentialFoldersTest::Place(const std::string& where, const std::string& relative, const std::string& text)
{
    return Place(where, relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string CredentialFoldersTest::StorePath() const { return local_ + "\\Velmora22\\tsauth.dat"; }

std::string NativeTestPath(const std::string& path)
{
#ifdef _WIN32
    return path;
#else
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
#endif
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(NativeTestPath(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
