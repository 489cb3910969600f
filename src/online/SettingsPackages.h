// The settings packages of the maker's server: the list of package names
// (fetched over HTTP or FTP), its order, the password filter that picks the
// names of one series, and the paths a chosen package is fetched to and
// applied from. Portable rules; the fetch and the window are in
// SettingsPackages_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kMaxSettingsPackages = 1024;
constexpr size_t kSettingsPackageNameBytes = 128;   // 127 bytes and the zero
constexpr size_t kSettingsPasswordBytes = 20;       // 19 bytes and the zero
constexpr size_t kSettingsChosenNameBytes = 256;
constexpr uint32_t kSettingsListReplyBytes = 262144;
using PackageNameSlot = char[kSettingsPackageNameBytes];

// The list of the running program (user-interface thread only).
struct SettingsPackageList {
    PackageNameSlot names[kMaxSettingsPackages];
    int32_t count;
    PackageNameSlot shownNames[kMaxSettingsPackages];
    int32_t shownCount;
    char chosenName[kSettingsChosenNameBytes];
    char passwordText[kSettingsPasswordBytes];
};
extern SettingsPackageList g_settingsPackages;

// The ways of fetching the list, tried in this order.
enum class PackageListWay : int32_t { Http = 0, FtpPassive = 1, FtpActive = 2 };
constexpr int kPackageListWays = 3;
const char* PackageListWayLabel(int32_t mode);

// A name that may become a URL path and a file name: 1..127 bytes, no "\",
// "/", ":", control byte, and not "." or ".." anywhere as a part.
bool IsPlainPackageName(const char* name, size_t length);
// A list line that is a package: a plain name of 5..127 bytes ending in
// ".zip" in any letter case.
bool IsPackageListLine(const char* line, size_t length);

// The HTTP reply: -1 with error 1 when empty or a page ("<" first); else
// the names of its lines (CR, LF or runs of both between them), at most
// maximum, each zero-terminated in its slot; the number taken.
int32_t ParsePackageListReply(const char* body, size_t length, PackageNameSlot* names, int32_t maximum,
                              uint32_t* error);
// An FTP listing entry: taken when it is no folder and a plain name.
bool IsUsableFtpPackageEntry(const char* name, bool isFolder);

// -1 when a comes first: descending by unsigned bytes, a prefix after the
// longer name.
int CompareSettingsPackageNames(const char* a, const char* b);
void SortSettingsPackageNames(PackageNameSlot* names, int32_t count);

// The text between the first and the second "." (to the end without a
// second ".", empty without any), and the title before the first "."; cut
// to size - 1 bytes.
void PackagePasswordPart(const char* name, char* out, size_t size);
void PackageTitle(const char* name, char* out, size_t size);
// Rebuilds shownNames from names and passwordText; the shown count.
int32_t FilterSettingsPackages(SettingsPackageList* list);

// "/support/download/dl_service/<name>" (the name percent-encoded) and
// "TMPDOWN\<name>"; false when the name is not plain or a path does not fit.
constexpr size_t kSettingsPackagePathBytes = 512;
bool BuildPackagePaths(const char* name, char* requestPath, char* localPath);
// The local path without its extension (the part before a last "." that
// stands after every separator), at most 255 bytes.
void PackageFolderOfPath(const char* localPath, char* out, size_t size);

constexpr char kSettingsDownloadFolder[] = "TMPDOWN";
constexpr char kSettingsDownloadPrefix[] = "TMPDOWN\\";
constexpr char kSettingsListPath[] = "/support/download/dl_service/list.php?k=mt47qzv5382";
constexpr char kSettingsPackagePath[] = "/support/download/dl_service/";
constexpr char kSettingsFtpFolder[] = "/web/lno/support/download/dl_service/";
