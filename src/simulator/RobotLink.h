// The signal files of the linked trading robot (VM2ROBOT\vm2robot1.dat and
// vm2robot2.dat), written from the update-complete dialog.
#pragma once

// True when one of the sixteen own scenarios carries the robot-link mark.
bool AnyScenarioLinksRobot();
// Writes both files; true when both were written. Not built yet: says so
// and writes nothing.
bool ExportRobotLinkFiles();
