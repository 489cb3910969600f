// Making a dated backup of the price data (also the monthly automatic one
// at exit).
#pragma once

#include <cstdint>

// The Win32 code for a request that this build cannot carry out.
constexpr int32_t kErrorNotSupported = 50;

// Makes a backup of DAY and BASEDATA; silent shows no messages. 0 when the
// backup was made, otherwise the error that kept it from being made.
int32_t RunBackup(bool silent);
