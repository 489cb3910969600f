/*
 * Checks how the broker's replies with current prices and daily history become quote entries and
 * price bars, and which results and faults damaged replies give. Small builders make the JSON
 * text, and ReadQuotes sets the requested codes before it runs the quote reader. Refused history
 * rows are noted in a tally outside the series, which TakeRefusedRows hands over and empties. The
 * last tests call the real request functions under the BrokerTest fixture, and read the call
 * counter and the request number to see how far a request got.
 */
#include "BrokerTestSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerPrices.h"
#include "online/BrokerStop.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/PrivateSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The quote objects carry a time but no date, so the reader is given the day to stamp on its
// entries.
constexpr PackedDate kToday = PackDate(2026, 12, 1);

// Open 10, high 12 and low 9 are fixed, while the tests choose current freely. The reader does not
// compare them: a current price of 2000 above the high of 12 is accepted.
std::string QuoteObject(const char* code, const char* current, const char* volume = "100", const char* time = "09:05")
{
    return std::string("{\"sIssueCode\":\"") + code + "\",\"pDPP\":\"" + current + "\",\"pDOP\":\"10\",\"pDHP\":\"12\"," +
           "\"pDLP\":\"9\",\"pDV\":\"" + volume + "\",\"tDPP:T\":\"" + time + "\"}";
}

std::string QuoteReply(const std::vector<std::string>& objects, const char* errorNumber = "0")
{
    std::string text = std::string("{\"p_no\":\"3\",\"p_errno\":\"") + errorNumber + "\",\"aCLMMfdsMarketPrice\":[";
    for (size_t i = 0; i < objects.size(); ++i) text += (i ? "," : "") + objects[i];
    return text + "]}";
}

// The entries stand in the order of the requested codes, not in that of the reply.
struct QuoteResult {
    int32_t result;
    std::vector<BrokerQuoteEntry> entries;
};

QuoteResult ReadQuotes(const std::string& reply, const std::vector<const char*>& codes)
{
    QuoteResult out{0, std::vector<BrokerQuoteEntry>(codes.size())};
    // The reader gets no separate code list. It matches reply objects against the codes already in
    // the entries, so these must be set before the call.
    for (size_t i = 0; i < codes.size(); ++i) out.entries[i].code = TextToStockCode(codes[i]);
    out.result = ReadMarketPriceReply(reply.c_str(), out.entries.data(), static_cast<int>(codes.size()), kToday);
    return out;
}

TEST(BrokerMarketPriceReply, FillsEachRequestedCodesOwnEntry)
{
    const QuoteResult read = ReadQuotes(
        QuoteReply({QuoteObject("6758", "2000"), QuoteObject("9999", "1"), QuoteObject("7203", "1234.5")}),
        {"7203", "6758", "8306"});
    EXPECT_EQ(read.result, kBrokerOk);
    const BrokerQuoteEntry& toyota = read.entries[0];
    EXPECT_EQ(toyota.current, 1234) << "a price of 1,234.5 is 1,234";
    EXPECT_EQ(toyota.open, 10);
    EXPECT_EQ(toyota.high, 12);
    EXPECT_EQ(toyota.low, 9);
    EXPECT_EQ(toyota.volume, 100);
    EXPECT_EQ(toyota.date, kToday);
    // The hour sits in bits 16 and up and the minute in bits 8 to 15, so 09:05 is 0x090500 with
    // the lowest byte 0.
    EXPECT_EQ(toyota.time, 9u << 16 | 5u << 8);
    EXPECT_EQ(read.entries[1].current, 2000);
    const BrokerQuoteEntry& absent = read.entries[2];
    EXPECT_EQ(absent.code, TextToStockCode("8306"));
    // A date of 0 tells an entry that got no quote from one that did; its code stays as requested.
    EXPECT_EQ(absent.date, 0u);
    EXPECT_EQ(absent.current, 0);
}

TEST(BrokerMarketPriceReply, Results)
{
    struct Case {
        const char* id;
        std::string reply;
        int32_t result;
    };
    // An array without a requested code is kBrokerNoPrices, while a missing array or error number
    // is kBrokerJsonError. The object that is cut off has no closing brace, yet its code and price
    // are complete, so it is taken.
    const Case cases[] = {
        {"error number", QuoteReply({QuoteObject("7203", "1")}, "2"), kBrokerPriceError},
        {"no error number: no reply of the broker", "{\"aCLMMfdsMarketPrice\":[" + QuoteObject("7203", "1") + "]}", kBrokerJsonError},
        {"no array", "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":\"\"}", kBrokerJsonError},
        {"no array key", "{\"p_errno\":\"0\"}", kBrokerJsonError},
        {"only unrequested codes", QuoteReply({QuoteObject("9999", "1")}), kBrokerNoPrices},
        {"a longer code is not ours", QuoteReply({QuoteObject("72030", "1")}), kBrokerNoPrices},
        {"empty array", QuoteReply({}), kBrokerNoPrices},
        {"object cut off", "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"7203\",\"pDPP\":\"5\"", kBrokerOk},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadQuotes(c.reply, {"7203"}).result, c.result) << c.id;
}

TEST(BrokerMarketPriceReply, FieldValues)
{
    struct Case {
        const char* id;
        const char* code;
        const char* current;
        const char* volume;
        const char* time;
        int32_t expectedCurrent, expectedVolume;
        uint32_t expectedTime;
        // Rows that name no fault expect None.
        PriceRowFault fault = PriceRowFault::None;
    };
    // Volumes of index codes are divided by 1000 and cut: 1234567 becomes 1234 and 999 becomes 0.
    // The limit applies after the division, and 9999999999999 is still beyond 32 bits. One
    // unreadable or oversized number clears the whole entry, as "volume 1e400" shows by losing its
    // good price of 100 and its time. Empty texts and a bad time merely read as 0 without a fault.
    const Case cases[] = {
        {"index volume in thousands", "101", "2500.75", "1234567.0", "15:00", 2500, 1234, 15u << 16},
        {"sector index", "321", "1", "999", "9:5", 1, 0, 9u << 16 | 5u << 8},
        {"stock volume whole", "7203", "1", "1234567", "00:00", 1, 1234567, 0},
        {"not a number", "7203", "abc", "1e5", "ab:cd", 0, 0, 0, PriceRowFault::PriceOutOfRange},
        {"beyond 32 bits", "7203", "2147483648", "99999999999", "24:00", 0, 0, 0, PriceRowFault::PriceOutOfRange},
        {"26 digits", "7203", "12345678901234567890123456", "100", "9:00", 0, 0, 0, PriceRowFault::PriceOutOfRange},
        {"volume 1e400", "7203", "100", "1e400", "9:00", 0, 0, 0, PriceRowFault::PriceOutOfRange},
        {"largest", "7203", "2147483647", "-2147483648", "23:59", 2147483647, -2147483648, 23u << 16 | 59u << 8},
        {"minutes out of range", "7203", "-5", "0", "12:60", -5, 0, 0},
        {"no minutes", "7203", "", "", "12", 0, 0, 0},
        {"index volume beyond 32 bits", "151", "1", "9999999999999999", "1:2", 0, 0, 0, PriceRowFault::PriceOutOfRange},
    };
    for (const Case& c : cases) {
        const QuoteResult read = ReadQuotes(QuoteReply({QuoteObject(c.code, c.current, c.volume, c.time)}), {c.code});
        ASSERT_EQ(read.result, kBrokerOk) << c.id;
        EXPECT_EQ(read.entries[0].current, c.expectedCurrent) << c.id;
        EXPECT_EQ(read.entries[0].volume, c.expectedVolume) << c.id;
        EXPECT_EQ(read.entries[0].time, c.expectedTime) << c.id;
        EXPECT_EQ(read.entries[0].fault, static_cast<uint32_t>(c.fault)) << c.id;
        // The date is set even on a refused entry, so a caller has to look at fault and not only
        // at the date.
        EXPECT_EQ(read.entries[0].date, kToday) << c.id;
    }
}

TEST(BrokerMarketPriceReply, ASecondObjectOfACodeRefusesBothWhateverTheirOrder)
{
    // The third reply repeats the same price with another code in between: equal values do not
    // excuse a duplicate.
    const std::vector<std::string> replies[] = {
        {QuoteObject("7203", "1"), QuoteObject("7203", "2")},
        {QuoteObject("7203", "2"), QuoteObject("7203", "1")},
        {QuoteObject("7203", "2"), QuoteObject("6758", "5"), QuoteObject("7203", "2")},
    };
    for (const auto& objects : replies) {
        const QuoteResult read = ReadQuotes(QuoteReply(objects), {"7203", "6758"});
        // A refused code does not fail the reply; the fault is kept per entry.
        EXPECT_EQ(read.result, kBrokerOk);
        EXPECT_EQ(read.entries[0].fault, static_cast<uint32_t>(PriceRowFault::Duplicate));
        // The price of the first object was already read, so it has to be cleared when the second
        // one turns up.
        EXPECT_EQ(read.entries[0].current, 0);
        EXPECT_EQ(read.entries[1].fault, 0u);
    }
}

// --- History -------------------------------------------------------------------

std::string HistoryObject(int date, int close)
{
    // The high gets ".9" added, which the reader must cut off. With a close of 0 the high "0.9"
    // therefore also reads as 0, and all four prices are 0.
    const std::string c = std::to_string(close);
    return "{\"sDate\":\"" + std::to_string(date) + "\",\"pDOP\":\"" + c + "\",\"pDHP\":\"" + c + ".9\",\"pDLP\":\"" + c +
           "\",\"pDPP\":\"" + c + "\",\"pDV\":\"1000\"}";
}

std::string HistoryReply(const std::vector<std::string>& objects, const char* errorNumber = "0")
{
    std::string text = std::string("{\"p_errno\":\"") + errorNumber + "\",\"aCLMMfdsMarketPriceHistory\":[";
    for (size_t i = 0; i < objects.size(); ++i) text += (i ? "," : "") + objects[i];
    return text + "]}";
}

int DateOfIndex(int index)
{
    // Consecutive calendar days from 2000-01-01 (every day is a valid date).
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Walks forward one day per step from index 0, which is 20000101. Index 31 gives 20000201 and
    // index 60 gives 20000301, as February 2000 has 29 days.
    int year = 2000, month = 1, day = 1;
    for (int i = 0; i < index; ++i) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        // The table holds 29 for February, so only years that are not leap years need the change
        // to 28.
        const int days = month == 2 && !leap ? 28 : kDays[month - 1];
        if (++day > days) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    return year * 10000 + month * 100 + day;
}

TEST(BrokerHistoryReply, KeepsTheLast5071EntriesOfALongHistory)
{
    std::vector<std::string> objects;
    for (int i = 0; i < 6000; ++i) objects.push_back(HistoryObject(DateOfIndex(i), i + 1));
    objects[5999] = HistoryObject(DateOfIndex(5999), 0);   // all four prices 0: dropped
    auto series = std::make_unique<PriceSeries>();
    EXPECT_EQ(ReadPriceHistoryReply(HistoryReply(objects).c_str(), TextToStockCode("7203"), series.get()), kBrokerOk);
    EXPECT_EQ(series->code, TextToStockCode("7203"));
    // The newest 5071 objects are picked first, indexes 929 to 5999, and the zero row is dropped
    // from these. Dropping it first would have left 5999 rows and a full 5071 bars.
    EXPECT_EQ(series->count, 5070);
    // Index 929 is 20020718, split below into 2002, 7 and 18. Its close is 930, since closes start
    // at 1.
    const int first = DateOfIndex(6000 - 5071);
    EXPECT_EQ(series->bars[0].date, PackDate(first / 10000, first / 100 % 100, first % 100));
    EXPECT_EQ(series->bars[0].close, 6000 - 5071 + 1);
    EXPECT_EQ(series->bars[0].high, 6000 - 5071 + 1) << "history prices are read as integers";
    EXPECT_EQ(series->bars[0].volume, 1000);
}

TEST(BrokerHistoryReply, Results)
{
    struct Case {
        const char* id;
        std::string reply;
        int32_t result;
        int count;
    };
    // The codes differ from those of the quote reader: error number 2 means an expired session
    // here, and a missing number is a network error. Of the six dates only 20240229 exists, 2024
    // being a leap year. In the ordering case 20261130 lies before the kept 20261201 and is
    // dropped, then the second 20261201 removes the first as well, which leaves 20261202 alone.
    const Case cases[] = {
        {"session expired", HistoryReply({HistoryObject(20261201, 5)}, "2"), kBrokerSessionExpired, 0},
        {"no error number", "{\"aCLMMfdsMarketPriceHistory\":[]}", kBrokerNetworkError, 0},
        {"error number starting with 0", HistoryReply({HistoryObject(20261201, 5)}, "00"), kBrokerOk, 1},
        {"no array", "{\"p_errno\":\"0\"}", kBrokerJsonError, 0},
        {"empty", HistoryReply({}), kBrokerNoPrices, 0},
        {"impossible dates dropped",
         HistoryReply({HistoryObject(20261301, 1), HistoryObject(20260230, 1), HistoryObject(20250229, 1),
                       HistoryObject(20240229, 1), HistoryObject(0, 1), HistoryObject(20261200, 1)}),
         kBrokerOk, 1},
        {"earlier than the previous kept bar dropped, a date twice refused",
         HistoryReply({HistoryObject(20261201, 1), HistoryObject(20261130, 2), HistoryObject(20261201, 3),
                       HistoryObject(20261202, 4)}),
         kBrokerOk, 1},
        {"price text not a number", HistoryReply({"{\"sDate\":\"20261201\",\"pDPP\":\"x\",\"pDOP\":\"1e3\"}"}), kBrokerNoPrices, 0},
    };
    for (const Case& c : cases) {
        auto series = std::make_unique<PriceSeries>();
        EXPECT_EQ(ReadPriceHistoryReply(c.reply.c_str(), TextToStockCode("7203"), series.get()), c.result) << c.id;
        EXPECT_EQ(series->count, c.count) << c.id;
        // Whatever was dropped, the bars left must have strictly rising dates.
        for (int i = 1; i < series->count; ++i) EXPECT_GT(series->bars[i].date, series->bars[i - 1].date) << c.id;
    }
}

TEST(BrokerHistoryReply, DatesGivenTwiceAndImpossibleNumbersAreRefusedAndNoted)
{
    // The close has 26 digits and the volume is 1e400, but the row is counted as one fault, not
    // two.
    const std::string unreadable = "{\"sDate\":\"20261125\",\"pDOP\":\"5\",\"pDHP\":\"5\",\"pDLP\":\"5\","
                                   "\"pDPP\":\"12345678901234567890123456\",\"pDV\":\"1e400\"}";
    const std::string reply = HistoryReply({HistoryObject(20261124, 5), unreadable, HistoryObject(20261126, 7),
                                            HistoryObject(20261126, 1), HistoryObject(20261126, 7),
                                            HistoryObject(20261127, 8)});
    // Empties the tally, since earlier tests in the same process may have left refused rows in it.
    TakeRefusedRows();
    auto series = std::make_unique<PriceSeries>();
    EXPECT_EQ(ReadPriceHistoryReply(reply.c_str(), TextToStockCode("7203"), series.get()), kBrokerOk);
    // 20261125 is unreadable and 20261126 comes three times, so only the 24th and the 27th remain.
    ASSERT_EQ(series->count, 2);
    EXPECT_EQ(series->bars[0].date, PackDate(2026, 11, 24));
    EXPECT_EQ(series->bars[1].date, PackDate(2026, 11, 27));
    const RefusedRowTally tally = TakeRefusedRows();
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::PriceOutOfRange)], 1);
    // All three rows of 20261126 count, including the first, which was good until the second one
    // arrived.
    EXPECT_EQ(tally.byFault[static_cast<int>(PriceRowFault::Duplicate)], 3);
    EXPECT_STREQ(tally.firstSource, "DAY\\7203");
}

TEST(BrokerPriceTexts, Conversions)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Fractions are cut toward zero, so -1234.9 gives -1234. A digit must come before the point:
    // "12." passes and ".5" fails. Exponents, thousands commas and leading spaces are refused, as
    // are values just past either 32-bit limit.
    const Case prices[] = {
        {"0", true, 0},        {"1234.5", true, 1234},  {"-1234.9", true, -1234}, {"+7", true, 7},
        {"12.", true, 12},     {".5", false, 0},        {"", false, 0},           {"1,234", false, 0},
        {" 1", false, 0},      {"1e3", false, 0},       {"nan", false, 0},        {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"9999999999999999999", false, 0},
    };
    for (const Case& c : prices) {
        int32_t value = 0;
        EXPECT_EQ(ParseBrokerPrice(c.text, &value), c.ok) << c.text;
        // A failed conversion promises nothing here about the value, so it is compared on success
        // only.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int32_t value = 0;
    EXPECT_TRUE(ParseBrokerThousands("1234567.0", &value));
    EXPECT_EQ(value, 1234);
    // The range check applies to the quotient: 2147483647999 / 1000 is exactly the largest 32-bit
    // value, and one more thousand fails.
    EXPECT_TRUE(ParseBrokerThousands("2147483647999", &value));
    EXPECT_EQ(value, 2147483647);
    EXPECT_FALSE(ParseBrokerThousands("2147483648000", &value));
    char name[64];
    BrokerHistoryFileName(TextToStockCode("101"), name, sizeof name);
    EXPECT_STREQ(name, "TMPDOWN\\historical_prices_101.json");
}

TEST(BrokerJsonRange, ReadsAMemberOnlyWhenItBeginsInsideTheRange)
{
    // sDate occurs in both objects, so a search not held to the first one could return the wrong
    // date.
    const char text[] = R"({"sDate":"20261211","pSPUO":"1","pSPUC":"2"},{"sDate":"20261212"})";
    const char* end = strchr(text, '}');
    struct Case {
        const char* key;
        const char* end;
        size_t size;
        size_t length;
        const char* value;
    };
    // pSPUC starts at offset 32, so a range ending at 30 misses it. A size of 5 leaves four
    // characters and the terminator, and a size of 0 writes nothing at all. When nothing is read,
    // the buffer keeps its old text and the length is 0.
    const Case cases[] = {
        {"sDate", end, 16, 8, "20261211"},
        {"pSPUC", end, 16, 1, "2"},
        {"pSPUC", text + 30, 16, 0, "unchanged"},   // begins after the range
        {"missing", nullptr, 16, 0, "unchanged"},
        {"sDate", end, 5, 4, "2026"},               // cut to the buffer
        {"sDate", end, 0, 0, "unchanged"},
    };
    for (const Case& c : cases) {
        char out[16] = "unchanged";
        // A null end in a case stands for the whole text, without its terminating zero.
        const char* rangeEnd = c.end != nullptr ? c.end : text + sizeof text - 1;
        EXPECT_EQ(ReadJsonStringInRange(text, rangeEnd, c.key, out, c.size), c.length) << c.key;
        EXPECT_STREQ(out, c.value) << c.key;
    }
    char out[16] = "x";
    EXPECT_EQ(ReadJsonStringInRange(R"("open":"12)", R"("open":"12)" + 10, "open", out, sizeof out), 2u)
        << "an unterminated value ends with the text";
    EXPECT_STREQ(out, "12");
}

}  // namespace

// --- The requests' own checks (no traffic: the native build has no WinINet) ---

namespace {

TEST_F(BrokerTest, PriceRequestsRefuseBadArgumentsBeforeAnyCall)
{
    const PackedStockCode codes[] = {TextToStockCode("7203"), TextToStockCode("6758")};
    BrokerQuoteEntry entries[2];
    struct Case {
        const char* id;
        const PackedStockCode* codes;
        int count;
        BrokerQuoteEntry* entries;
        int capacity;
    };
    const Case cases[] = {
        {"no entries", codes, 1, nullptr, 2}, {"no codes", nullptr, 1, entries, 2}, {"count 0", codes, 0, entries, 2},
        {"beyond capacity", codes, 2, entries, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FetchMarketPrices(c.codes, c.count, c.entries, c.capacity), kBrokerInvalidParameter) << c.id;
    // Both the count and the capacity are 1000, so the refusal comes from the length of the code
    // list and not from the capacity check.
    std::vector<PackedStockCode> many(1000, TextToStockCode("7203"));
    std::vector<BrokerQuoteEntry> room(many.size());
    EXPECT_EQ(FetchMarketPrices(many.data(), 1000, room.data(), 1000), kBrokerInvalidParameter)
        << "a code list that does not fit is refused, never sent cut";
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("7203"), kBrokerMarketCode, nullptr), kBrokerInvalidParameter);
    // Arguments are checked before the call is counted or numbered, so a refused request uses up
    // neither.
    EXPECT_EQ(g_privateSettings.apiCallsToday, 0);
    EXPECT_EQ(g_brokerSession.requestNumber, 0u) << "no p_no was taken";
}

TEST_F(BrokerTest, AMissingReplyIsANetworkErrorOrTheStop)
{
    UseSession("http://127.0.0.1:1");
    const PackedStockCode codes[] = {TextToStockCode("7203")};
    BrokerQuoteEntry entries[1];
    auto series = std::make_unique<PriceSeries>();
    EXPECT_EQ(FetchMarketPrices(codes, 1, entries, 1), kBrokerNetworkError);
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("7203"), kBrokerMarketCode, series.get()), kBrokerNetworkError);
    // Both requests failed, yet each was counted and took a number: this happens before the
    // outcome is known.
    EXPECT_EQ(g_privateSettings.apiCallsToday, 2);
    EXPECT_EQ(g_brokerSession.requestNumber, 2u);
    // Sets a stop 60 seconds ahead. The same calls now report the stop and not the network error.
    SetStopUntilTime(PlatformTime64() + 60);
    EXPECT_EQ(FetchMarketPrices(codes, 1, entries, 1), kBrokerStopped);
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("7203"), kBrokerMarketCode, series.get()), kBrokerStopped);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 2) << "refused requests are not counted";
    // The entry was never filled in here, so the request itself wrote the code; it is there even
    // though no price came.
    EXPECT_EQ(entries[0].code, codes[0]);
    EXPECT_EQ(series->code, TextToStockCode("7203"));
}

}  // namespace
