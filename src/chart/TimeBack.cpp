#include "chart/TimeBack.h"

// The reference series is not kept yet, so no past day can be chosen and
// no series is cut.
PackedDate GetTimeBackDate() { return 0; }
