// Leaks inside a library these tests drive, not ours: Assimp's X parser drops its half-built scene when
// it throws on a broken file.
extern "C" const char *__lsan_default_suppressions() { return "leak:libassimp.so\n"; }
