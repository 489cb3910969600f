// Time-back mode: the program shows every chart as on a past trading day.
#pragma once

#include "stockdb/Codes.h"

// The date of the reference series' bar at the time-back position; 0 when
// time-back mode is off or no date is known. Daily series are cut after it.
PackedDate GetTimeBackDate();
