// The archive readers of a run: pdrlint-reader processes, started at the first archive a
// worker meets, as many as there are workers at most, each reading one archive at a time.
// A reader that crashes, takes longer than its time, runs out of memory or breaks the
// protocol is ended and a new one started for the next archive; its archive gets a fault that
// says why, and the scan goes on. A reader is also retired after kArchivesPerReader archives.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "intake/archive_scan.h"
#include "intake/external_reader.h"
#include "platform/system.h"

namespace pdrchk::lint {

struct ReaderLimits {
    std::chrono::seconds time{10};   // for each archive
    std::uint64_t memory_mib = 512;  // the reader's address space
};

class ReaderPool {
  public:
    ReaderPool(System& system, ReaderLimits limits, unsigned most_idle);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // Reads `file` as the archive `shown`: through an external extractor where it is in a
    // format of the era that libarchive does not read, else through a reader. Any thread may
    // call it.
    ArchiveScan scan(HeldFile& file, const std::string& shown,
                     std::uint64_t most = kMaxArchiveBytes);

  private:
    struct Reader {
        std::unique_ptr<Helper> helper;
        unsigned archives = 0;
    };

    ArchiveScan scan_with_readers(HeldFile& file, const std::string& shown, std::uint64_t most);
    std::optional<Reader> take();
    void give_back(Reader reader);
    std::unique_ptr<Helper> start() const;
    std::vector<std::string> reader_arguments() const;
    std::string trouble_reason(const ReaderAnswer& answer, Helper& helper) const;

    System& system_;
    const ReaderLimits limits_;
    const unsigned most_idle_;
    const ExternalReader external_;
    std::mutex mutex_;
    std::vector<Reader> idle_;
};

}  // namespace pdrchk::lint
