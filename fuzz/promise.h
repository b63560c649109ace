// How the fuzz targets report an input that breaks one of the program's promises: the
// promise on standard error, then an abort, which libFuzzer records with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

inline void expect(bool kept, const char* promise) {
    if (!kept) {
        broken(promise);
    }
}
