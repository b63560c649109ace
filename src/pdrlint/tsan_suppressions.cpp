// Built into pdrlint and its tests only under ThreadSanitizer (the tsan preset), which asks for
// this function at start. The suppressions live in the program, so they hold wherever it runs,
// also as another user who could not read a file of them in the build folder.
//
// libarchive calls tzset() to convert an entry's DOS time; glibc guards its time-zone state
// with a lock of its own that ThreadSanitizer cannot see, as glibc is not instrumented.
extern "C" const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}
