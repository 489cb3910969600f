#include "simulator/RobotLink.h"

#include "platform/Ui.h"
#include "simulator/RobotLinkTexts.h"
#include "simulator/Scenarios.h"

namespace {
constexpr uint32_t kRobotLinkMark = 1;
}

bool AnyScenarioLinksRobot()
{
    for (const Scenario& scenario : g_scenarioTable.scenarios)
        if (scenario.robotFlags & kRobotLinkMark) return true;
    return false;
}

// The export's file format comes with the robot link itself; until then
// the user learns that no file was written.
bool ExportRobotLinkFiles()
{
    ShowMessageText(GetMainWindowRef(), kTextRobotLinkMissing, kProgramTitle, kMsgOk | kMsgIconInformation);
    return false;
}
