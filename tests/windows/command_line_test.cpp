// The command line of a program started on Windows: whatever its words hold (spaces, tabs,
// quotes, runs of backslashes before a quote or at the end, nothing at all), the system's
// splitter gives back exactly the words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/windows_start.h"
// Needs the types of windows.h.
#include <shellapi.h>

namespace pdrchk {
namespace {

std::vector<std::string> split_back(const std::wstring& line) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> split;
    for (int n = 0; words != nullptr && n < count; ++n) {
        split.push_back(from_wide(words[n]));
    }
    ::LocalFree(static_cast<HLOCAL>(words));
    return split;
}

TEST(WindowsCommandLine, SplitsBackIntoExactlyTheWords) {
    const std::wstring program = LR"(C:\Program Files\7-Zip\7z.exe)";
    const std::vector<std::string> pieces = {"a", " ", "\t", "\"", "\\", "\\\\", "é", "-", "\n"};
    std::mt19937 random(23);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> words(random() % 5);
        for (std::string& word : words) {
            for (std::size_t n = random() % 7; n > 0; --n) {
                word += pieces[random() % pieces.size()];
            }
        }
        std::vector<std::string> expected = {from_wide(program)};
        expected.insert(expected.end(), words.begin(), words.end());
        ASSERT_EQ(split_back(command_line(program, words)), expected)
            << ::testing::PrintToString(words);
    }
}

}  // namespace
}  // namespace pdrchk
