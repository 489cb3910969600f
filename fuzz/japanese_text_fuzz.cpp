// Fuzz target: downloaded Japanese text told apart and converted. The first
// input byte chooses:
//   bits 0-1: 0 the classifier and the text made Shift-JIS in the shared
//             download buffers, 1 the EUC-JP converter, 2 the ISO-2022-JP
//             converter, 3 both converters one after the other;
//   bits 2-7: the target's size as a share of three times the input (0 =
//             no room at all), so that the converters meet every too-small
//             target.
// A converter writes only into its target (the target is a heap block of
// exactly its size), terminates what it wrote, and fails with length 0
// rather than cut; what fits in one size fits in every larger one, with the
// same bytes.
#include "FuzzSupport.h"

#include "online/HttpHelpers.h"
#include "online/JapaneseText.h"
#include "online/OnlineLinks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Converter = bool (*)(const uint8_t*, size_t, uint8_t*, size_t, size_t*);

std::vector<uint8_t> Converted(Converter convert, const uint8_t* text, size_t length, size_t targetSize, bool* ok)
{
    std::vector<uint8_t> target(targetSize);
    size_t written = 12345;
    *ok = convert(text, length, target.data(), targetSize, &written);
    if (!*ok) {
        FUZZ_CHECK(written == 0);
        FUZZ_CHECK(targetSize == 0 || target[0] == 0);
        return {};
    }
    FUZZ_CHECK(written < targetSize);
    FUZZ_CHECK(target[written] == 0);
    target.resize(written);
    return target;
}

void CheckConverter(Converter convert, const uint8_t* text, size_t length, size_t targetSize)
{
    bool fits = false, fitsLarge = false;
    const std::vector<uint8_t> small = Converted(convert, text, length, targetSize, &fits);
    const std::vector<uint8_t> whole = Converted(convert, text, length, length * 3 + 8, &fitsLarge);
    FUZZ_CHECK(fitsLarge);   // no conversion more than triples a text
    FUZZ_CHECK(fits == (whole.size() + 1 <= targetSize));
    if (fits) FUZZ_CHECK(small == whole);
    bool exact = false;
    FUZZ_CHECK(Converted(convert, text, length, whole.size() + 1, &exact) == whole && exact);
    Converted(convert, text, length, whole.size(), &exact);
    FUZZ_CHECK(!exact);
}

void CheckDownloadText(const uint8_t* text, size_t length)
{
    static bool allocated = AllocateDownloadBuffers();
    FUZZ_CHECK(allocated);
    const TextEncoding encoding = ClassifyJapaneseText(text, length);
    FUZZ_CHECK(encoding == TextEncoding::Ascii || encoding == TextEncoding::ShiftJis ||
               encoding == TextEncoding::EucJp || encoding == TextEncoding::Iso2022Jp);
    length = std::min(length, kDownloadBufferBytes - 1);
    memcpy(g_downloadBuffer.raw, text, length);
    g_downloadBuffer.raw[length] = 0;
    g_downloadBuffer.length = static_cast<uint32_t>(length);
    uint32_t outLength = 0;
    const uint8_t* converted = ShiftJisTextOfDownload(&outLength, true);
    if (!converted) return;
    FUZZ_CHECK(converted == g_downloadBuffer.raw || converted == g_downloadBuffer.converted);
    FUZZ_CHECK(outLength < kDownloadBufferBytes && converted[outLength] == 0);
    if (encoding == TextEncoding::Ascii || encoding == TextEncoding::ShiftJis)
        FUZZ_CHECK(converted == g_downloadBuffer.raw && outLength == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    const uint8_t* text = data + 1;
    const size_t length = size - 1;
    const size_t targetSize = (length * 3 + 8) * (selector >> 2) / 63;
    switch (selector & 3) {
    case 0: CheckDownloadText(text, length); break;
    case 1: CheckConverter(ConvertEucToShiftJis, text, length, targetSize); break;
    case 2: CheckConverter(ConvertJisToShiftJis, text, length, targetSize); break;
    default: {
        bool ok = false;
        const std::vector<uint8_t> jis = Converted(ConvertEucToShiftJis, text, length, length * 3 + 8, &ok);
        FUZZ_CHECK(ok);
        CheckConverter(ConvertJisToShiftJis, jis.data(), jis.size(), targetSize);
        break;
    }
    }
    return 0;
}
