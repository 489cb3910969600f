// Fuzz target: the reply of the settings-package list. Arbitrary bytes are
// parsed, sorted and filtered with a password taken from the input's first
// bytes. Checked: the result is -1 only for an empty reply or a page; every
// name taken is a plain name of 5..127 bytes ending in ".zip", terminated
// in its slot; the sort keeps the order; every shown name carries the
// password.
#include "FuzzSupport.h"

#include "online/SettingsPackages.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kFuzzMaximum = 64;
SettingsPackageList s_list;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    memset(&s_list, 0x5a, sizeof s_list);
    const char* body = reinterpret_cast<const char*>(data);
    uint32_t error = 7;
    const int32_t taken = ParsePackageListReply(body, size, s_list.names, kFuzzMaximum, &error);
    FUZZ_CHECK((taken == -1) == (size == 0 || body[0] == '<'));
    FUZZ_CHECK(taken == -1 ? error == 1 : error == 0);
    FUZZ_CHECK(taken <= kFuzzMaximum);
    s_list.count = taken < 0 ? 0 : taken;
    for (int32_t k = 0; k < s_list.count; ++k) {
        const char* name = s_list.names[k];
        const size_t length = strnlen(name, kSettingsPackageNameBytes);
        FUZZ_CHECK(length >= 5 && length < kSettingsPackageNameBytes);
        FUZZ_CHECK(IsPlainPackageName(name, length));
        char request[kSettingsPackagePathBytes];
        char local[kSettingsPackagePathBytes];
        FUZZ_CHECK(BuildPackagePaths(name, request, local));
        FUZZ_CHECK(strchr(local + strlen("TMPDOWN\\"), '\\') == nullptr);
    }
    SortSettingsPackageNames(s_list.names, s_list.count);
    for (int32_t k = 1; k < s_list.count; ++k) FUZZ_CHECK(CompareSettingsPackageNames(s_list.names[k - 1], s_list.names[k]) <= 0);
    const size_t passwordLength = size < kSettingsPasswordBytes - 1 ? size : kSettingsPasswordBytes - 1;
    memcpy(s_list.passwordText, data, passwordLength);
    s_list.passwordText[passwordLength] = 0;
    const int32_t shown = FilterSettingsPackages(&s_list);
    FUZZ_CHECK(shown >= 0 && shown <= s_list.count);
    for (int32_t k = 0; k < shown; ++k) {
        char part[256];
        PackagePasswordPart(s_list.shownNames[k], part, sizeof part);
        FUZZ_CHECK(strcmp(part, s_list.passwordText) == 0);
    }
    return 0;
}
