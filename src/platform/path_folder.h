// A Folder reached by its path on every call, for a system whose paths have no length that a
// tree can outgrow, and for the tests' fake.
#pragma once

#include <memory>
#include <string>

#include "platform/system.h"

namespace pdrchk {

class PathFolder final : public Folder {
  public:
    // `dir` ends in a separator, or is empty for the current folder.
    PathFolder(System& system, std::string dir) : system_(system), dir_(std::move(dir)) {}

    IoStatus list(const std::function<bool(std::string_view)>& visit) override {
        return system_.list_folder(dir_, visit);
    }
    EntryFacts entry_facts(const std::string& name) override {
        return system_.entry_facts(dir_ + name);
    }
    bool is_regular_file(const std::string& name) override {
        return system_.is_regular_file(dir_ + name);
    }
    OpenedFolder open_folder(const std::string& name) override {
        return open_path_folder(system_, dir_ + name + system_.path_style().separators.front());
    }
    OpenedFile open_file(const std::string& name) override {
        return system_.open_file(dir_ + name, FileAccess::read);
    }

    // The folder `dir` when it is one; else why not, as its listing says.
    static OpenedFolder open_path_folder(System& system, const std::string& dir) {
        if (!dir.empty() && system.entry_facts(dir).kind != PathKind::folder) {
            const IoStatus listed = system.list_folder(dir, [](std::string_view) { return false; });
            return {nullptr, listed.ok() ? IoStatus::failure("Not a directory") : listed};
        }
        return {std::make_shared<PathFolder>(system, dir), IoStatus::success()};
    }

  private:
    System& system_;
    std::string dir_;
};

}  // namespace pdrchk
