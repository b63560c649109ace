// How the fuzz targets report an input that breaks one of the program's promises: the
// promise on standard error, then an abort, which libFuzzer records with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

inline void expect(bool kept, const char* promise) {
    if (!kept) {
        broken(promise);
    }
}

// Text of whole lines that a terminal shows as it is: no control character but the line end.
inline bool printable_line_text(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}
