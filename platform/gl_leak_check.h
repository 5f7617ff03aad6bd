// The software OpenGL driver keeps allocations it frees only when unloaded, where the leak checker
// can no longer name it: allocations made while an OpenGL device lives are not checked for leaks.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GL_LEAK_CHECK_OFF() __lsan_disable()
#define GL_LEAK_CHECK_ON() __lsan_enable()
#else
#define GL_LEAK_CHECK_OFF()
#define GL_LEAK_CHECK_ON()
#endif
