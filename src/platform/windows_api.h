// The Windows API as the platform's Windows files take it: without the min and max macros,
// which would break std::min and std::max, and without the rarely used parts of windows.h.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
