// The outside quote page's address: the two indices by their site codes,
// other stocks by their code text, and nothing for a code outside the
// range or one with characters that would change the query.
#include "app/QuotePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kBase[] = "https://stockinfo.velmora.example/stock/?code=";

struct QuoteCase {
    const char* what;
    PackedStockCode code;
    const char* query;   // null: nothing is opened
};

TEST(QuotePageTest, TheAddressCarriesTheSitesCodeOrNothing)
{
    const QuoteCase cases[] = {
        {"main index", PackCode('1', '0', '0', '1'), "0000"},
        {"second index", PackCode('1', '0', '0', '2'), "0010"},
        {"ordinary stock", PackCode('7', '2', '0', '3'), "7203"},
        {"lettered code", PackCode('1', '3', '0', 'A'), "130A"},
        {"lowest code", PackCode('0', '0', '0', '0'), "0000"},
        {"highest code", PackCode('Z', 'Z', 'Z', 'Z'), "ZZZZ"},
        {"three characters", PackCode('9', '9', '9', '\0'), "999"},
        {"unset selection", static_cast<PackedStockCode>(-1), nullptr},
        {"old numeric code", 7203, nullptr},
        {"above ZZZZ", PackCode('z', '0', '0', '0'), nullptr},
        {"colon", PackCode('1', '2', ':', '4'), nullptr},
        {"equals sign", PackCode('1', '=', '3', '4'), nullptr},
        {"question mark", PackCode('1', '2', '3', '?'), nullptr},
        {"at sign", PackCode('1', '2', '3', '@'), nullptr},
        {"two characters", PackCode('1', '2', '\0', '\0'), nullptr},
        {"zero in the middle", PackCode('1', '\0', '3', '4'), nullptr},
    };
    for (const QuoteCase& c : cases) {
        char address[kQuotePageAddressBytes];
        memset(address, 'x', sizeof address);
        const bool built = BuildQuotePageAddress(c.code, address);
        EXPECT_EQ(c.query != nullptr, built) << c.what;
        EXPECT_EQ(c.query ? std::string(kBase) + c.query : std::string(), address) << c.what;
    }
}

}  // namespace
