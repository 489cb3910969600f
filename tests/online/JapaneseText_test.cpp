// The encodings of downloaded Japanese text told apart, the two converters,
// and the downloaded text made Shift-JIS in the shared buffers.
#include "online/HttpHelpers.h"
#include "online/JapaneseText.h"
#include "online/OnlineLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using SjisBytes = std::string;

// Passes the length along with the bytes, so a high byte at the very end of a text is seen as the
// last one and not as a lead followed by a zero.
TextEncoding Classify(const SjisBytes& text)
{
    return ClassifyJapaneseText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct ClassifyCase {
    const char* name;
    SjisBytes text;
    TextEncoding expected;
};

// The scan walks pair by pair. An escape that opens kanji, or a byte only Shift-JIS can have,
// settles the answer at once, while EUC-JP pairs only make EUC-JP the answer if nothing later
// decides otherwise. In A4 A2 82 A0 the first pair looks like EUC-JP, then the lead 0x82 turns the
// answer to Shift-JIS.
TEST(ClassifyJapaneseText, OneScanFromTheStartDecides)
{
    // Leads 0xE0 to 0xEF occur in both encodings, so the trail decides: E0 40 is Shift-JIS and E0
    // A1 is EUC-JP. In the row with the escape inside a pair, 0xA4 takes the escape byte as its
    // trail, so the rest no longer reads as an escape.
    const ClassifyCase cases[] = {
        {"empty", "", TextEncoding::Ascii},
        {"7-bit", "code,name\r\n1301,abc\r\n", TextEncoding::Ascii},
        {"escape B before high bytes", "\x1b$B0!\x1b(B\xa4\xa2", TextEncoding::Iso2022Jp},
        {"escape @", "x\x1b$@$\"\x1b(J", TextEncoding::Iso2022Jp},
        {"escape to ASCII alone", "\x1b(B\xa4\xa2", TextEncoding::EucJp},
        {"lead 0x81", "\x81\x40", TextEncoding::ShiftJis},
        {"lead 0x9F", "ab\x9f\xfc", TextEncoding::ShiftJis},
        {"lead 0x8E (kana of EUC) counts as Shift-JIS", "\x8e\xa1", TextEncoding::ShiftJis},
        {"high byte last", "abc\xa4", TextEncoding::ShiftJis},
        {"lead 0xE0 trail 0x40", "\xe0\x40", TextEncoding::ShiftJis},
        {"lead 0xEF trail 0xA0", "\xef\xa0", TextEncoding::ShiftJis},
        {"lead 0xE0 trail 0xA1", "\xe0\xa1", TextEncoding::EucJp},
        {"lead 0xF0 trail 0x40", "\xf0\x40", TextEncoding::EucJp},
        {"EUC pairs", "\xb4\xc1\xbb\xfa", TextEncoding::EucJp},
        {"EUC then a Shift-JIS lead", "\xa4\xa2\x82\xa0", TextEncoding::ShiftJis},
        {"escape inside a pair is no escape", "\xa4\x1b$B\xa4\xa2", TextEncoding::EucJp},
        {"EUC then escape B", "\xa4\xa2\x1b$B", TextEncoding::Iso2022Jp},
    };
    for (const ClassifyCase& c : cases) EXPECT_EQ(Classify(c.text), c.expected) << c.name;
}

// Rows of JIS X 0208 with their three forms (some Shift-JIS trail bytes are
// 0x5C, the backslash).
struct KanjiRow {
    uint8_t jis[2];
    // Both JIS bytes with the high bit set: 0x34 0x41 becomes 0xB4 0xC1.
    uint8_t euc[2];
    uint8_t sjis[2];
};
// The rows cover odd and even first bytes, which give Shift-JIS trails below and from 0x9F, and
// leads on both sides of the gap between 0x9F and 0xE0.
constexpr KanjiRow kRows[] = {
    {{0x30, 0x21}, {0xb0, 0xa1}, {0x88, 0x9f}},   // 亜
    {{0x24, 0x22}, {0xa4, 0xa2}, {0x82, 0xa0}},   // あ
    {{0x25, 0x22}, {0xa5, 0xa2}, {0x83, 0x41}},   // ア
    {{0x34, 0x41}, {0xb4, 0xc1}, {0x8a, 0xbf}},   // 漢
    {{0x30, 0x6c}, {0xb0, 0xec}, {0x88, 0xea}},   // 一
    {{0x21, 0x3c}, {0xa1, 0xbc}, {0x81, 0x5b}},   // ー
    {{0x25, 0x3d}, {0xa5, 0xbd}, {0x83, 0x5c}},   // ソ
    {{0x49, 0x3d}, {0xc9, 0xbd}, {0x95, 0x5c}},   // 表
    {{0x47, 0x3d}, {0xc7, 0xbd}, {0x94, 0x5c}},   // 能
    {{0x21, 0x77}, {0xa1, 0xf7}, {0x81, 0x97}},   // ＠
    {{0x4f, 0x53}, {0xcf, 0xd3}, {0x98, 0x72}},   // 腕
    {{0x74, 0x26}, {0xf4, 0xa6}, {0xea, 0xa4}},   // 熙
};

// Takes a reference to an array of exactly two bytes, so the length is checked when compiling and
// no terminating zero is needed.
SjisBytes Pair(const uint8_t (&bytes)[2]) { return SjisBytes(reinterpret_cast<const char*>(bytes), 2); }

// Converts with a target of exactly size bytes, guarded on both sides.
bool Convert(bool fromEuc, const SjisBytes& source, size_t size, SjisBytes* out)
{
    // Eight guard bytes stand before the target and eight behind it. A write outside the given
    // size changes one of them.
    std::vector<uint8_t> guarded(size + 16, 0xCC);
    uint8_t* target = guarded.data() + 8;
    // Starts at a value no caller would expect, so the 0 checked after a failure must have been
    // written by the converter.
    size_t length = 99;
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    const bool ok = fromEuc ? ConvertEucToShiftJis(bytes, source.size(), target, size, &length)
                            : ConvertJisToShiftJis(bytes, source.size(), target, size, &length);
    // Checked before the result is looked at, so that failed conversions are held to their bounds
    // too.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(guarded[i], 0xCC);
        EXPECT_EQ(guarded[size + 8 + i], 0xCC);
    }
    if (!ok) {
        EXPECT_EQ(length, 0u);
        return false;
    }
    EXPECT_EQ(target[length], 0);
    *out = SjisBytes(reinterpret_cast<const char*>(target), length);
    return true;
}

SjisBytes Convert(bool fromEuc, const SjisBytes& source)
{
    SjisBytes out;
    // Three times the source plus 16 is ample room. A lone EUC-JP pair grows from 2 bytes to 8,
    // with an escape of 3 bytes on each side, and gets 22.
    EXPECT_TRUE(Convert(fromEuc, source, source.size() * 3 + 16, &out));
    return out;
}

TEST(JapaneseConverters, RowsOfJisX0208BothWays)
{
    for (const KanjiRow& row : kRows) {
        const SjisBytes jis = "\x1b$B" + Pair(row.jis) + "\x1b(B";
        EXPECT_EQ(Convert(true, Pair(row.euc)), jis);
        EXPECT_EQ(Convert(false, jis), Pair(row.sjis));
        // With ASCII on both sides the converter has to switch to kanji and back again, or the b
        // would be read as half of a pair.
        const SjisBytes between = SjisBytes("a").append(Pair(row.euc)).append("b");
        EXPECT_EQ(Convert(false, Convert(true, between)), SjisBytes("a").append(Pair(row.sjis)).append("b"));
    }
}

// The inverse relation, written the other way round, over the whole
// 94 x 94 table.
void JisOfShiftJis(uint8_t lead, uint8_t trail, uint8_t* first, uint8_t* second)
{
    // Two JIS rows share one lead byte, and leads 0xA0 to 0xDF are skipped. For 0x88 0x9F this
    // gives (0x88 - 0x81) * 2 = 0x0E; the trail is in the upper half, so the first byte is 0x0E +
    // 0x22 = 0x30 and the second 0x9F - 0x7E = 0x21.
    const int row = (lead >= 0xE0 ? lead - 0xC1 : lead - 0x81) * 2;
    if (trail >= 0x9F) {
        *first = static_cast<uint8_t>(row + 0x22);
        *second = static_cast<uint8_t>(trail - 0x7E);
    } else {
        *first = static_cast<uint8_t>(row + 0x21);
        *second = static_cast<uint8_t>(trail - (trail >= 0x80 ? 0x20 : 0x1F));
    }
}

TEST(JapaneseConverters, EveryCellOfTheTableGoesThereAndBack)
{
    for (int first = 0x21; first <= 0x7E; ++first)
        for (int second = 0x21; second <= 0x7E; ++second) {
            const char jis[2] = {static_cast<char>(first), static_cast<char>(second)};
            const char euc[2] = {static_cast<char>(first | 0x80), static_cast<char>(second | 0x80)};
            // The closing escape is left out, so this also shows that a run may end with the text.
            const SjisBytes sjis = Convert(false, "\x1b$B" + SjisBytes(jis, 2));
            // Has to stop the test on a failure, because the next line reads both bytes.
            ASSERT_EQ(sjis.size(), 2u);
            const auto lead = static_cast<uint8_t>(sjis[0]), trail = static_cast<uint8_t>(sjis[1]);
            EXPECT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) << first << " " << second;
            EXPECT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F);
            uint8_t backFirst = 0, backSecond = 0;
            JisOfShiftJis(lead, trail, &backFirst, &backSecond);
            ASSERT_EQ(backFirst, first);
            ASSERT_EQ(backSecond, second);
            // The same cell from its EUC-JP form must reach the same Shift-JIS bytes by way of
            // ISO-2022-JP.
            ASSERT_EQ(Convert(false, Convert(true, SjisBytes(euc, 2))), sjis);
        }
}

TEST(JapaneseConverters, KanaAndCharactersShiftJisCannotHold)
{
    // EUC half-width kana (SS2) runs between ESC ( I and ESC ( B.
    EXPECT_EQ(Convert(true, "\x8e\xb1\x8e\xb2x"), "\x1b(I12\x1b(Bx");
    // Half-width kana take one byte in Shift-JIS: the 7-bit codes 0x31 and 0x32 get the high bit
    // back and become 0xB1 and 0xB2.
    EXPECT_EQ(Convert(false, "\x1b(I12\x1b(Bx"), "\xb1\xb2x");
    // A JIS X 0212 character (SS3) becomes the geta mark.
    EXPECT_EQ(Convert(false, Convert(true, "\x8f\xb0\xa1")), "\x81\xac");
    // Line breaks and ASCII inside and between runs.
    EXPECT_EQ(Convert(false, Convert(true, "\xa4\xa2\r\n\xa4\xa2")), "\x82\xa0\r\n\x82\xa0");
    EXPECT_EQ(Convert(false, "\x1b$B$\"\r\n"), "\x82\xa0\r\n");
    // Stray and cut-off bytes are kept, never read past.
    EXPECT_EQ(Convert(true, "a\xa4"), "a\xa4");
    // The complete escape is consumed, and the half pair after it is copied as it stands. An
    // escape that is itself cut off is copied too, as the next line shows.
    EXPECT_EQ(Convert(false, "\x1b$B$"), "$");
    EXPECT_EQ(Convert(false, "\x1b$"), "\x1b$");
}

// Each converter takes the target's size and fails rather than write past it.
TEST(JapaneseConverters, TargetTooSmallFailsWithoutWritingPastIt)
{
    // The first literal is split because a hex escape takes in all hex digits that follow, so the
    // letter b would become part of the byte before it.
    const SjisBytes sources[][2] = {
        {"a\xb4\xc1" "b\xbb\xfa" "c", "euc"},
        {"\x1b$B4A;z\x1b(Babc", "jis"},
        {"plain text", "jis"},
    };
    for (const auto& source : sources) {
        const bool fromEuc = source[1] == "euc";
        // Converted with ample room first, to learn the exact length. The second source becomes 7
        // bytes, so a target of 8 must do, while 7 lacks the byte for the zero and must fail.
        const SjisBytes whole = Convert(fromEuc, source[0]);
        SjisBytes out;
        EXPECT_TRUE(Convert(fromEuc, source[0], whole.size() + 1, &out));
        EXPECT_EQ(out, whole);
        for (size_t size : {whole.size(), whole.size() / 2, size_t(1), size_t(0)})
            EXPECT_FALSE(Convert(fromEuc, source[0], size, &out)) << source[1] << " size " << size;
    }
    // An empty text needs the room of its terminating zero as well.
    for (bool fromEuc : {true, false}) {
        SjisBytes out = "x";
        EXPECT_FALSE(Convert(fromEuc, "", 0, &out));
        EXPECT_TRUE(Convert(fromEuc, "", 1, &out));
        EXPECT_EQ(out, "");
    }
}

// --- The downloaded text in the shared buffers ------------------------------------

class DownloadText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AllocateDownloadBuffers()); }
    void TearDown() override { FreeDownloadBuffers(); }

    // Leaves the shared buffer as a finished download would: the bytes, a zero behind them and the
    // length. The size must stay below the buffer's so that the zero fits.
    void Downloaded(const SjisBytes& bytes)
    {
        ASSERT_LT(bytes.size(), kDownloadBufferBytes);
        memcpy(g_downloadBuffer.raw, bytes.data(), bytes.size());
        g_downloadBuffer.raw[bytes.size()] = 0;
        g_downloadBuffer.length = static_cast<uint32_t>(bytes.size());
    }
    static SjisBytes Text(const uint8_t* text, uint32_t length) { return SjisBytes(reinterpret_cast<const char*>(text), length); }
};

TEST_F(DownloadText, EachEncodingComesBackAsShiftJis)
{
    struct Case {
        SjisBytes downloaded;
        SjisBytes expected;
        // Tells which buffer holds the result. ISO-2022-JP needs one pass and ends in converted;
        // EUC-JP goes through ISO-2022-JP, so its second pass ends in raw again and replaces the
        // downloaded bytes.
        bool inConverted;
    };
    const Case cases[] = {
        {"1301,abc\r\n", "1301,abc\r\n", false},
        {"1301,\x8a\xbf\r\n", "1301,\x8a\xbf\r\n", false},
        {"1301,\xb4\xc1\r\n", "1301,\x8a\xbf\r\n", false},
        {"1301,\x1b$B4A\x1b(B\r\n", "1301,\x8a\xbf\r\n", true},
    };
    for (const Case& c : cases) {
        Downloaded(c.downloaded);
        uint32_t length = 0;
        const uint8_t* text = ShiftJisTextOfDownload(&length, true);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Text(text, length), c.expected);
        EXPECT_EQ(text[length], 0);
        EXPECT_EQ(text, c.inConverted ? g_downloadBuffer.converted : g_downloadBuffer.raw);
    }
    Downloaded("\xb4\xc1");
    uint32_t length = 0;
    // Without conversion the EUC-JP bytes are handed back as they came.
    EXPECT_EQ(ShiftJisTextOfDownload(&length, false), g_downloadBuffer.raw);
    EXPECT_EQ(length, 2u);
    EXPECT_NE(ShiftJisTextOfDownload(nullptr, true), nullptr);
}

// The limit is inclusive and holds even for plain ASCII, which would not change in the conversion.
// It applies only when conversion is asked for: the same text is still returned as it is with
// false.
TEST_F(DownloadText, ConvertingMoreThanTheLimitGivesNothing)
{
    Downloaded(SjisBytes(kShiftJisSourceLimit, 'a'));
    EXPECT_NE(ShiftJisTextOfDownload(nullptr, true), nullptr);
    Downloaded(SjisBytes(kShiftJisSourceLimit + 1, 'a'));
    EXPECT_EQ(ShiftJisTextOfDownload(nullptr, true), nullptr);
    uint32_t length = 0;
    EXPECT_EQ(ShiftJisTextOfDownload(&length, false), g_downloadBuffer.raw);
    EXPECT_EQ(length, kShiftJisSourceLimit + 1);
}

// EUC-JP with a kanji between every two ASCII letters triples on its way
// through ISO-2022-JP: 1.5 MB of it would overrun the buffer. It fails;
// long runs of the same size fit.
TEST_F(DownloadText, EucTextThatWouldOverrunTheBufferFails)
{
    SjisBytes alternating, runs;
    while (alternating.size() + 3 <= 1500000) alternating += "a\xb4\xc1";
    // The text is 500,000 groups of 3 bytes. With two escapes around its kanji a group takes 9
    // bytes, 4,500,000 in all.
    Downloaded(alternating);
    EXPECT_EQ(ShiftJisTextOfDownload(nullptr, true), nullptr);

    for (int line = 0; runs.size() < 1500000; ++line) {
        runs += "1301,";
        // A line of 807 bytes holds its 400 kanji in one run, so the escapes add only 6 bytes to
        // it.
        for (int i = 0; i < 400; ++i) runs += "\xb4\xc1";
        runs += "\r\n";
    }
    Downloaded(runs);
    uint32_t length = 0;
    const uint8_t* text = ShiftJisTextOfDownload(&length, true);
    ASSERT_NE(text, nullptr);
    // EUC-JP and Shift-JIS both store a kanji in two bytes, so only the step between them is
    // longer and the final length equals the source's.
    EXPECT_EQ(length, runs.size());
    EXPECT_EQ(Text(text, 7), "1301,\x8a\xbf");
}

}  // namespace
