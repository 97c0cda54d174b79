// The stabilisation filters' library (libvidstab) keeps some of the vectors
// it reads and detects after its filters are freed. Those leaks are not
// ours and cannot be fixed from here: the leak checker ignores allocations
// made under that library. Its frames are only found by the slow unwinder,
// as the distribution's libraries have no frame pointers. (This replaces the
// test main's default options, so it repeats intercept_tls_get_addr=0.)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libvidstab.so\n"; }
