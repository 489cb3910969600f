// What the online update needs of the layers above it, handed down at
// start-up (app/LayerHooks.cpp): the price import run, the recalculation,
// the stock sheets, the end of the program, the data-source dialog, the
// scenarios' robot-link marks, the robot-link export and the
// recomputation after the broker's prices. An absent call
// does nothing and reports that nothing was done.
#pragma once

#include <cstdint>

struct OnlineRunHooks {
    int32_t (*readDownloadedPriceZips)();     // the number of files imported
    bool (*recalculateAllAndReextract)();
    int (*closeAllSheets)();                  // 1 when no sheet is left
    void (*endProgram)();                     // destroys the main window
    int (*runDataSourceDialog)();             // 1 on OK
    bool (*robotLinkScenarioExists)();
    bool (*exportRobotLinkFiles)();           // true when both files were written
    bool (*updateTestMode)();                 // started with "AUTO_UPDATE_TEST"
    // After the broker's prices of today: every stock recomputed in the
    // cache's windows, the advance/decline ratio, the groups, the alerts.
    void (*recomputeAfterBrokerPrices)();
};
extern OnlineRunHooks g_onlineRunHooks;
