// fontconfig keeps a block of its configuration that it parsed at start-up
// without a reference the leak checker can follow; it is not ours and lives
// as long as the process. The leak checker ignores allocations made under
// that library; its frames are only found by the slow unwinder, as the
// distribution's libraries have no frame pointers. (This replaces the test
// main's default options, so it repeats intercept_tls_get_addr=0.)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
