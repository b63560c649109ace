// Writes the descriptions the browser tests compare the page on, one file each (000.PDR ..),
// into the folder given: seeds that pass, fail and carry a stamp, and mutations of them with
// the property tests' edits; and BENCH304.PDR, the 304-line description the benchmark checks.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/description.h"
#include "support/mutation.h"
#include "support/session.h"

namespace {

constexpr int kCases = 200;
constexpr unsigned kSeed = 20270103;

std::string case_name(int number) {
    std::string name = std::to_string(number);
    return std::string(3 - std::min<std::size_t>(3, name.size()), '0') + name + ".PDR";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pdrchk::testing;
    if (argc != 2) {
        std::fputs("usage: make_web_cases FOLDER\n", stderr);
        return 2;
    }
    Session stamping(Description().bytes());
    stamping.run();
    const std::vector<std::string> seeds{Description().bytes(), lf_only(Description().bytes()),
                                         stamping.file(), passing_description(304),
                                         Description().set(2, {":VERSION:"}).bytes()};
    std::mt19937 random(kSeed);
    for (int number = 0; number < kCases; ++number) {
        const std::string& seed = seeds[static_cast<std::size_t>(number) % seeds.size()];
        // Every tenth case is a seed as it is, so passing files are among them.
        const std::string bytes = number % 10 == 0 ? seed : mutated(seed, random);
        std::ofstream out(std::string(argv[1]) + "/" + case_name(number), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_web_cases: cannot write %s\n", case_name(number).c_str());
            return 1;
        }
    }
    const std::string bench = passing_description(304);
    std::ofstream out(std::string(argv[1]) + "/BENCH304.PDR", std::ios::binary);
    out.write(bench.data(), static_cast<std::streamsize>(bench.size()));
    return out ? 0 : 1;
}
