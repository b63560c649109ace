// An archive reader for the tests that run no reader program: the reader's own walk run in
// the test's process, its frames handed straight to pdrlint's side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "intake/archive_scan.h"
#include "platform/system.h"

namespace pdrchk::testing {

// Reads each archive it is sent with the reader's walk, in this process.
class InProcessReader final : public Helper {
  public:
    IoStatus send(std::span<const char> bytes, HeldFile* file) override;
    Received receive(std::span<char> buffer, std::chrono::milliseconds wait) override;
    HelperEnding end(bool kill) override;

  private:
    std::string out_;
    std::size_t at_ = 0;
};

// The archive read in this process, as pdrlint would receive it from a reader.
lint::ArchiveScan scan_in_process(HeldFile& file, const std::string& shown,
                                  std::uint64_t most = lint::kMaxArchiveBytes);

}  // namespace pdrchk::testing
