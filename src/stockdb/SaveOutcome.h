// What the savers that run at exit report: 0 when the file was written, a
// Win32 error code when writing failed, or kNothingSaved when this build
// keeps no such table, so that there was nothing to write. The exit
// sequence reports failures and never takes kNothingSaved for one.
#pragma once

#include <cstdint>

constexpr int32_t kNothingSaved = -2;
