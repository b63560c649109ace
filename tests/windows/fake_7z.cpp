// A stand-in for 7-Zip's 7z.exe in the Windows tests, where Debian has none. What it does is
// the first word of fake-7z.mode beside it:
//   replay  answers `l -slt -tarj -sccUTF-8 -- ARCHIVE` with fake-7z.listing and
//           `x -so -tarj -spd -sccUTF-8 -bd -y -- ARCHIVE README.PDR` with fake-7z.entry, both
//           recorded from the real 7zz, once it has found that ARCHIVE holds the bytes of
//           fake-7z.archive; anything else is an error;
//   fail    says "ERROR: ARCHIVE : no such luck" and exits 2;
//   hang, crash, flood  sleep for ever, write through a null pointer, list names without end;
//   spawn   starts another of itself that sleeps for ever, and says whether it could.
//   move    tries to rename ARCHIVE and says whether it could.
#include "platform/windows_api.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kFailedStatus = 2;
constexpr int kUnexpectedStatus = 7;

std::string beside_me(const std::string& name) {
    std::vector<char> own(MAX_PATH * 4);
    const DWORD length = ::GetModuleFileNameA(nullptr, own.data(), static_cast<DWORD>(own.size()));
    std::string path(own.data(), length);
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

int unexpected(const std::vector<std::string>& words) {
    std::string line = "ERROR: unexpected arguments:";
    for (const std::string& word : words) {
        line += " [" + word + "]";
    }
    put(stderr, line + "\n");
    return kUnexpectedStatus;
}

// The archive after "--", or empty.
std::string archive_of(const std::vector<std::string>& words) {
    for (std::size_t n = 0; n + 1 < words.size(); ++n) {
        if (words[n] == "--") {
            return words[n + 1];
        }
    }
    return {};
}

int replay(const std::vector<std::string>& words) {
    const std::vector<std::string> listing = {"l", "-slt", "-tarj", "-sccUTF-8", "--"};
    const std::vector<std::string> extraction = {"x",         "-so", "-tarj", "-spd",
                                                 "-sccUTF-8", "-bd", "-y",    "--"};
    const std::string archive = archive_of(words);
    if (archive.empty() || contents(archive) != contents(beside_me("fake-7z.archive"))) {
        put(stderr, "ERROR: not the recorded archive: [" + archive + "]\n");
        return kUnexpectedStatus;
    }
    if (words.size() == listing.size() + 1 &&
        std::equal(listing.begin(), listing.end(), words.begin())) {
        put(stdout, contents(beside_me("fake-7z.listing")));
        return 0;
    }
    if (words.size() == extraction.size() + 2 &&
        std::equal(extraction.begin(), extraction.end(), words.begin()) &&
        words.back() == "README.PDR") {
        put(stdout, contents(beside_me("fake-7z.entry")));
        return 0;
    }
    return unexpected(words);
}

}  // namespace

int main(int argc, char** argv) {
    // 7-Zip writes what it extracts as it is: no CR before each LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 1 && words[0] == "--hang") {
        ::Sleep(INFINITE);
    }
    std::string mode = contents(beside_me("fake-7z.mode"));
    mode = mode.substr(0, mode.find_first_of(" \r\n"));
    if (mode == "fail") {
        put(stderr, "ERROR: " + archive_of(words) + " : no such luck\n");
        return kFailedStatus;
    }
    if (mode == "hang") {
        ::Sleep(INFINITE);
    }
    if (mode == "crash") {
        *static_cast<volatile int*>(nullptr) = 1;
    }
    if (mode == "flood") {
        const std::string names(64 * 1024, 'N');
        for (;;) {
            put(stdout, "Path = " + names + "\n");
        }
    }
    if (mode == "spawn") {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        std::string line = "7z.exe --hang";
        const bool spawned =
            ::CreateProcessA(beside_me("7z.exe").c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &started) != 0;
        put(stderr, spawned ? "ERROR: started another\n" : "ERROR: started no other\n");
        return kFailedStatus;
    }
    if (mode == "move") {
        const std::string archive = archive_of(words);
        const bool moved = ::MoveFileExA(archive.c_str(), (archive + ".MOVED").c_str(), 0) != 0;
        put(stderr, moved ? "ERROR: moved it\n" : "ERROR: it kept its name\n");
        return kFailedStatus;
    }
    return replay(words);
}
