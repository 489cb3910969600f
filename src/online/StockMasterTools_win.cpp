/*
 * Provides the Windows pair of calls for the stock master tools: one fetches a page from the quote
 * server, the other lets the user pick a zip file.
 */
#include "online/StockMasterTools.h"

#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/ServiceAddress.h"
#include "platform/Ui.h"
#include "stockdb/FileDialogs_win.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

// The quote server by full URL, with its host and port of this run.
const uint8_t* DownloadQuotePage(const char* path, uint32_t* length, uint32_t* error)
{
    const ServiceAddress address = GetServiceAddress(Service::Quote);
    char url[256];
    snprintf(url, sizeof url, "http://%s:%u%s", address.host, static_cast<unsigned>(address.port), path);
    const uint8_t* page = DownloadUrlAsShiftJis(url, length, true, true);
    // The error is written only when no page came, so a caller must test the page before it reads
    // the error.
    if (!page && error) *error = g_downloadBuffer.lastError;
    return page;
}

// Zero bytes part label and pattern; the literal's own closing zero makes the second one that ends
// the list.
constexpr char kStockListFilter[] = "Zip Files (*.ZIP)\0*.ZIP\0";

bool ChooseStockList(char* path, size_t size)
{
    char chosen[MAX_PATH] = "";
    if (!ChooseOpenFileTitled(GetModuleHandleW(nullptr), GetMainWindowRef(), "", chosen, kStockListFilter))
        return false;
    snprintf(path, size, "%s", chosen);
    return true;
}

}  // namespace

StockMasterToolCalls DefaultStockMasterToolCalls() { return {DownloadQuotePage, ChooseStockList}; }
