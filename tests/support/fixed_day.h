// One fixed day for the hiscore table's dates, so a test's table and file are the same on any day it runs.
#pragma once
#include "platform/os.h"

inline Os_Local_Time Fixed_Day() { return Os_Local_Time{2026, 3, 14, 6, 12, 0, 0, 0}; }
