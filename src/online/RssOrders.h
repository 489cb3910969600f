// Automatic orders through the spreadsheet link: the order lines sent for
// an armed ladder rung, their ids, the replies and order lists the workbook
// sends back, the order log SavedAutoInfo.txt and the texts of the status
// window.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr char kAutoOrderLogFile[] = "SavedAutoInfo.txt";
constexpr int64_t kAutoOrderLogLimit = 29696;       // bytes of whole lines kept
constexpr char kOrderIdListFolder[] = "RssOrderIDList";
constexpr char kOrderListFolder[] = "RssOrderList";
constexpr size_t kOrderListMessageBytes = 1024;     // of a message, what is tokenised
constexpr size_t kOrderFileNameBytes = 64;          // longest name an order list may give
constexpr int64_t kOrderListFileLimitBytes = 262144;  // an order list file grows no further

constexpr uint8_t kOrderNone = 0, kOrderWaiting = 1, kOrderSent = 2, kOrderUnsent = 3, kOrderError = 4,
                  kOrderLocked = 5;
constexpr int kOrderKindCash = 1, kOrderKindMargin = 2;

// Formats, sends and logs one order (kind 1 cash, 2 margin; the texts are
// the workbook's fields). Its id, 0 when nothing reached the workbook: the
// link closed, the write failed, fewer than 1 share or a price below 1 yen.
int32_t PlaceRssOrder(int kind, PackedStockCode code, int32_t price, int32_t quantity, const char* side,
                      const char* routing, const char* priceKind, const char* account, const char* marginKind);

// Places the order of an armed ladder rung (the trend line lineIndex)
// through the link; its order id, 0 when no order was placed.
int32_t PlaceLineOrder(int32_t lineIndex);

// The next order id: tenths of a second since 2025-01-01 00:00 UTC modulo
// 0x7FFFFFFF, and always above the last one of this run. The At form takes
// those tenths (tests); ResetRssOrderIds forgets the last id.
int32_t NextRssOrderId();
int32_t NextRssOrderIdAt(int64_t tenths);
void ResetRssOrderIds();

// Appends "[yyyy/mm/dd hh:mm:ss] text" to SavedAutoInfo.txt, trims it and
// shows it in the status window.
void AppendAutoOrderLog(const char* text);
// Keeps the newest whole lines of at most 29,696 bytes, written in one
// step; rebuilds the log text.
void TrimAutoOrderLog();
// The kept lines as last read (never null).
const char* AutoOrderLogText();
// The log file from its second line on (what a new status window shows);
// free() it; null when there is none.
char* LoadAutoOrderLogForWindow();

// The order's lines of RssOrderIDList\<id>.csv, "\r\n", and those of the
// order list its first line with a sixth token other than "-" names; free()
// it. Null when the ID file is missing. remove deletes both files.
char* ReadRssOrderFiles(int32_t orderId, bool remove);

// True when name (length bytes) may name a file of the order folders: no
// separator, "..", colon, control character or device name, at most 64 bytes.
bool IsPlainOrderFileName(const char* name, size_t length);

// From the parser: a reply "Rtn_RssStockOrder_v,..." and an order list line.
void HandleRssOrderReply(const char* message, uint32_t length);
void AppendRssOrderList(const char* message, uint32_t length);

// The state's text in the status window; the list item of a line.
const char* OrderStateText(uint8_t state);
bool FormatAutoOrderItem(int32_t lineIndex, char* out, size_t size);
