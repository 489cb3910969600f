#include "online/StockMasterTools.h"

namespace {

// The native build has no network and no dialogs.
constexpr uint32_t kErrorCannotConnect = 12029;

const uint8_t* NoQuotePage(const char*, uint32_t*, uint32_t* error)
{
    if (error) *error = kErrorCannotConnect;
    return nullptr;
}

}  // namespace

StockMasterToolCalls DefaultStockMasterToolCalls() { return {NoQuotePage, nullptr}; }
