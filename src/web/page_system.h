// The System of the page: one README.PDR held in memory in an otherwise empty current folder,
// the run's standard output captured, the bells counted. Nothing here reaches an operating
// system, so pdrchk.exe's whole run works on the bytes a browser handed over and its stamp
// lands in them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace pdrchk::web {

class PageSystem final : public System {
  public:
    // `command_tail` as typed after the program's name: "" for a check, "V" to re-verify.
    PageSystem(std::string description, std::string command_tail);

    // The description as the run left it: stamped when it passed.
    const std::string& description() const { return description_; }
    const std::string& standard_output() const { return standard_output_; }
    int bells() const { return bells_; }

    std::uint16_t os_version() override;
    std::string own_path() override;
    PathStyle path_style() const override;
    std::string command_tail() override;
    std::vector<std::string> arguments() override;
    std::optional<std::string> environment_variable(const std::string& name) override;
    bool stdout_is_terminal() override;
    bool stderr_is_terminal() override;
    bool stderr_in_foreground() override;
    bool is_regular_file(const std::string& path) override;
    PathKind path_kind(const std::string& path) override;
    EntryFacts entry_facts(const std::string& path) override;
    IoStatus list_folder(const std::string& dir,
                         const std::function<bool(std::string_view)>& visit) override;
    std::string real_path(const std::string& path) override;
    std::optional<FileId> file_id(const std::string& path) override;
    OpenedFolder open_folder(const std::string& dir) override;
    OpenedFile open_file(const std::string& path, FileAccess access) override;
    OpenedReplacement start_new_file(const std::string& path) override;
    unsigned processor_count() override;
    std::chrono::nanoseconds monotonic_time() override;
    IoStatus write_stdout(std::string_view bytes) override;
    IoStatus write_stderr(std::string_view bytes) override;
    std::optional<std::string> read_stdin(std::size_t most) override;
    void ring_bell() override;

  private:
    bool is_description(const std::string& path) const;

    std::string description_;
    std::string command_tail_;
    std::string standard_output_;
    int bells_ = 0;
};

}  // namespace pdrchk::web
