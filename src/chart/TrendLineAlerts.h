// Alerts of the trend lines and alert lines: the lines that the newest
// prices crossed are announced.
#pragma once

// Checks every stock's lines against its newest bar, after new prices.
void CheckAllTrendLineAlerts();
