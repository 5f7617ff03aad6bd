// Leaks inside the system libraries these tests drive, none of ours: none at present. The hook stays so
// a library leak found later is named here, one line each, rather than silenced with detect_leaks=0.
extern "C" const char *__lsan_default_suppressions() { return ""; }
