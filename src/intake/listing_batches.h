// 7-Zip's listings of several archives from one start of 7zz: the workers that want a listing
// at the same time share a run (7zz lists every archive it is handed, -an -ai!/dev/fd/N), since
// a start costs more than a listing. Each archive's part of the output is told by the header
// 7zz writes before it; a batch that goes wrong in any way (an error, a hang, a flood, headers
// that are not exactly one for each archive, as a name with line ends could forge)
// gives nothing back, and each of its archives is then listed alone: one archive's trouble
// costs the others only time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "intake/era_formats.h"
#include "platform/system.h"

namespace pdrchk::lint {

class ListingBatches {
  public:
    ListingBatches(System& system, std::chrono::seconds time_limit, std::uint64_t memory_bytes)
        : system_(system), time_limit_(time_limit), memory_bytes_(memory_bytes) {}

    // 7zz's listing of `file` (an ARJ or an early ZIP), or nothing when its batch went wrong.
    std::optional<std::string> listing(const std::string& program, HeldFile& file,
                                       EraFormat format);

  private:
    struct Waiting {
        HeldFile* file;
        EraFormat format;
        std::optional<std::string> listing = std::nullopt;
        bool done = false;
    };

    std::vector<Waiting*> take_batch();
    void run_batch(const std::string& program, const std::vector<Waiting*>& batch) const;

    System& system_;
    const std::chrono::seconds time_limit_;
    const std::uint64_t memory_bytes_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Waiting*> queue_;
    unsigned running_ = 0;
};

// The parts of a listing of `count` archives handed as /dev/fd/3 on, one for each (7zz lists
// them in the order of their names); nothing unless the headers name each archive once.
std::optional<std::vector<std::string>> split_listings(std::string_view output, std::size_t count);

}  // namespace pdrchk::lint
