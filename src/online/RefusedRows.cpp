#include "online/RefusedRows.h"

#include "online/CommLog.h"
#include "online/RefusedRowsTexts.h"
#include "platform/Ui.h"
#include "stockdb/PriceRowCheck.h"

#include <cstdio>

namespace {

constexpr size_t kCountsBytes = 384;
constexpr size_t kMessageBytes = 1024;

// The line always; the message only when asked.
int32_t ReportRefusedRows(bool show)
{
    const RefusedRowTally tally = TakeRefusedRows();
    if (tally.count <= 0) return 0;
    char counts[kCountsBytes], extra[kCountsBytes + 32];
    FormatRefusedRowCounts(tally, counts, sizeof counts);
    snprintf(extra, sizeof extra, kTextRefusedRowsExtra, tally.count, counts);
    WriteCommLog(kTextRefusedRowsLabel, kTextRefusedRowsHost, 0, tally.firstSource, 0, 0, extra);
    if (!show) return tally.count;
    char message[kMessageBytes];
    snprintf(message, sizeof message, kTextRefusedRowsMessage, tally.count, counts, tally.firstSource,
             DateYear(tally.firstDate), DateMonth(tally.firstDate), DateDay(tally.firstDate));
    ShowMessageText(GetMainWindowRef(), message, kProgramTitle, kMsgOk | kMsgIconExclamation);
    return tally.count;
}

}  // namespace

int32_t LogRefusedRows() { return ReportRefusedRows(false); }
int32_t TellRefusedRows() { return ReportRefusedRows(true); }
