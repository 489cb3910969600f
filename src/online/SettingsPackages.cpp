/*
 * Turns a server's list reply into a table of package names, orders it, filters it by password and
 * derives the paths for a chosen name. One plain-name test guards the parser, the FTP entries and
 * the path building, so a name that could leave its folder is refused at each of them. Callers
 * fill names, set count, sort and then filter; the filter rereads names, count and passwordText of
 * the list and rewrites shownNames. The dots of a name divide it into title, password part and
 * extension.
 */
#include "online/SettingsPackages.h"

#include "online/ServiceReplies.h"
#include "online/SettingsPackagesTexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

SettingsPackageList g_settingsPackages;

namespace {

constexpr char kZipExtension[] = ".zip";
// The length without the closing zero, which sizeof would count.
constexpr size_t kZipExtensionBytes = 4;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithZip(const char* line, size_t length)
{
    if (length < kZipExtensionBytes) return false;
    for (size_t k = 0; k < kZipExtensionBytes; ++k)
        if (LowerAscii(line[length - kZipExtensionBytes + k]) != kZipExtension[k]) return false;
    return true;
}

void CopyCut(const char* from, size_t length, char* out, size_t size)
{
    // With no room even for the zero, out stays untouched.
    if (size == 0) return;
    if (length > size - 1) length = size - 1;
    memcpy(out, from, length);
    out[length] = 0;
}

// qsort hands over the addresses of two slots, which are also the addresses of their first
// characters.
int CompareSlots(const void* a, const void* b)
{
    return CompareSettingsPackageNames(static_cast<const char*>(a), static_cast<const char*>(b));
}

}  // namespace

const char* PackageListWayLabel(int32_t mode)
{
    // A value other than the two FTP ways gets the HTTP label.
    if (mode == static_cast<int32_t>(PackageListWay::FtpPassive)) return kTextWayFtpPassive;
    if (mode == static_cast<int32_t>(PackageListWay::FtpActive)) return kTextWayFtpActive;
    return kTextWayHttp;
}

bool IsPlainPackageName(const char* name, size_t length)
{
    // The upper bound leaves room for the zero, so an accepted name fits a slot uncut.
    if (length == 0 || length >= kSettingsPackageNameBytes) return false;
    for (size_t at = 0; at < length; ++at) {
        // Unsigned, or the Shift-JIS bytes from 0x80 up could count as negative and fail the test
        // for control bytes.
        const unsigned char c = static_cast<unsigned char>(name[at]);
        if (c < 0x20 || c == 0x7f || c == '\\' || c == '/' || c == ':') return false;
    }
    // ".." inside a name is harmless in a file name but not in a URL path.
    for (size_t at = 0; at + 1 < length; ++at)
        if (name[at] == '.' && name[at + 1] == '.' && (at == 0 || at + 2 == length)) return false;
    // The loop has already refused "..", which leaves the single dot.
    return !(length == 1 && name[0] == '.');
}

bool IsPackageListLine(const char* line, size_t length)
{
    return length > kZipExtensionBytes && EndsWithZip(line, length) && IsPlainPackageName(line, length);
}

int32_t ParsePackageListReply(const char* body, size_t length, PackageNameSlot* names, int32_t maximum,
                              uint32_t* error)
{
    *error = 0;
    // The length is tested first, so body[0] is not read from an empty reply. A readable list
    // without packages is no failure and gives 0.
    if (length == 0 || body[0] == '<') {
        *error = 1;
        return -1;
    }
    int32_t taken = 0;
    size_t at = 0;
    while (at < length && taken < maximum) {
        const size_t start = at;
        while (at < length && !IsLineBreak(body[at])) ++at;
        const size_t lineLength = at - start;
        while (at < length && IsLineBreak(body[at])) ++at;
        // For "a.zip", CR LF, "note", LF, "b.zip" the middle line is passed over without using a
        // slot, and 2 is returned.
        if (!IsPackageListLine(body + start, lineLength)) continue;
        CopyCut(body + start, lineLength, names[taken], kSettingsPackageNameBytes);
        ++taken;
    }
    return taken;
}

bool IsUsableFtpPackageEntry(const char* name, bool isFolder)
{
    // The bounded length is 128 when no zero is found in time, which the plain-name test refuses.
    return !isFolder && IsPlainPackageName(name, strnlen(name, kSettingsPackageNameBytes));
}

int CompareSettingsPackageNames(const char* a, const char* b)
{
    for (size_t at = 0;; ++at) {
        const unsigned char x = static_cast<unsigned char>(a[at]);
        const unsigned char y = static_cast<unsigned char>(b[at]);
        // The larger byte goes first: "b.zip" stands before "a.zip", and "ab" before "a", because
        // 'b' is larger than the closing zero.
        if (x != y) return x > y ? -1 : 1;
        if (x == 0) return 0;
    }
}

void SortSettingsPackageNames(PackageNameSlot* names, int32_t count)
{
    if (count > 1) qsort(names, static_cast<size_t>(count), kSettingsPackageNameBytes, CompareSlots);
}

void PackagePasswordPart(const char* name, char* out, size_t size)
{
    const char* first = strchr(name, '.');
    if (!first) {
        CopyCut("", 0, out, size);
        return;
    }
    const char* second = strchr(first + 1, '.');
    // "Title.abc.zip" gives "abc". With one dot, as in "Title.zip", the rest of the name is taken
    // and the part is "zip".
    const size_t length = second ? static_cast<size_t>(second - first - 1) : strlen(first + 1);
    CopyCut(first + 1, length, out, size);
}

void PackageTitle(const char* name, char* out, size_t size)
{
    const char* first = strchr(name, '.');
    CopyCut(name, first ? static_cast<size_t>(first - name) : strlen(name), out, size);
}

int32_t FilterSettingsPackages(SettingsPackageList* list)
{
    list->passwordText[kSettingsPasswordBytes - 1] = 0;
    list->shownCount = 0;
    for (int32_t k = 0; k < list->count && k < kMaxSettingsPackages; ++k) {
        // Larger than a slot, so the part is not cut before the comparison, which is exact and
        // tells upper from lower case.
        char part[256];
        PackagePasswordPart(list->names[k], part, sizeof part);
        if (strcmp(part, list->passwordText) != 0) continue;
        // Matches are copied in table order, so a sorted table gives a sorted selection.
        memcpy(list->shownNames[list->shownCount++], list->names[k], kSettingsPackageNameBytes);
    }
    return list->shownCount;
}

bool BuildPackagePaths(const char* name, char* requestPath, char* localPath)
{
    const size_t length = strnlen(name, kSettingsChosenNameBytes);
    if (!IsPlainPackageName(name, length)) return false;
    // The names are Shift-JIS: on the wire every byte outside plain ASCII
    // letters and digits goes as "%XX", never raw.
    char encoded[kSettingsPackagePathBytes];
    // At worst 127 bytes become 381 characters, which fit the 512 of the buffer together with the
    // 29 of the folder path.
    if (!PercentEncodeQueryValue(name, encoded, sizeof encoded)) return false;
    // A path cut short would name another file.
    const int requestLength = snprintf(requestPath, kSettingsPackagePathBytes, "%s%s", kSettingsPackagePath, encoded);
    const int localLength = snprintf(localPath, kSettingsPackagePathBytes, "%s\\%s", kSettingsDownloadFolder, name);
    // snprintf returns the length the whole text needs, so a value of 512 or more means that it
    // was cut.
    return requestLength >= 0 && static_cast<size_t>(requestLength) < kSettingsPackagePathBytes && localLength >= 0 &&
           static_cast<size_t>(localLength) < kSettingsPackagePathBytes;
}

void PackageFolderOfPath(const char* localPath, char* out, size_t size)
{
    const char* dot = strrchr(localPath, '.');
    const char* backslash = strrchr(localPath, '\\');
    const char* slash = strrchr(localPath, '/');
    // "TMPDOWN\a.b.zip" becomes "TMPDOWN\a.b". A dot before the last separator belongs to a folder
    // name, so "x.y\abc" stays whole.
    const bool cut = dot && (!backslash || dot > backslash) && (!slash || dot > slash);
    CopyCut(localPath, cut ? static_cast<size_t>(dot - localPath) : strlen(localPath), out, size);
}
