#include "support/fake_system.h"

#include <algorithm>
#include <cstring>

namespace pdrchk::testing {
namespace {

class FakeInputFile final : public InputFile {
  public:
    FakeInputFile(std::string bytes, bool fail, std::size_t chunk)
        : bytes_(std::move(bytes)), fail_(fail), chunk_(chunk) {}

    std::optional<std::size_t> read(std::span<char> buffer) override {
        if (fail_) {
            return std::nullopt;
        }
        const std::size_t count = std::min({buffer.size(), bytes_.size() - at_, chunk_});
        std::memcpy(buffer.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }

  private:
    std::string bytes_;
    bool fail_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

class FakeUpdateFile final : public UpdateFile {
  public:
    FakeUpdateFile(FakeSystem& system, std::string& bytes) : system_(system), bytes_(bytes) {}

    std::optional<std::uint64_t> size() override { return bytes_.size(); }

    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        if (offset + buffer.size() > bytes_.size()) {
            return IoStatus::failure("unexpected end of file");
        }
        std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
        return IoStatus::success();
    }

    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        const std::size_t allowed = system_.allow_write(bytes.size());
        const auto at = static_cast<std::size_t>(offset);
        if (allowed > 0 && bytes_.size() < at + allowed) {
            bytes_.resize(at + allowed, '\0');
        }
        std::memcpy(bytes_.data() + at, bytes.data(), allowed);
        return allowed == bytes.size() ? IoStatus::success()
                                       : IoStatus::failure("No space left on device");
    }

    IoStatus truncate(std::uint64_t length) override {
        bytes_.resize(static_cast<std::size_t>(length), '\0');
        return IoStatus::success();
    }

    IoStatus sync() override {
        if (system_.fail_sync) {
            system_.fail_sync = false;
            return IoStatus::failure("Input/output error");
        }
        return IoStatus::success();
    }

  private:
    FakeSystem& system_;
    std::string& bytes_;
};

}  // namespace

std::vector<std::string> FakeSystem::directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    auto add_child = [&](const std::string& path) {
        if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) {
            const std::string rest = path.substr(dir.size());
            if (rest.find_first_of(separators) == std::string::npos) {
                names.push_back(rest);
            }
        }
    };
    for (const auto& [path, bytes] : files) {
        add_child(path);
    }
    for (const std::string& path : directories) {
        add_child(path);
    }
    return names;
}

std::unique_ptr<InputFile> FakeSystem::open_for_reading(const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end() || unreadable.count(path) != 0) {
        return nullptr;
    }
    return std::make_unique<FakeInputFile>(found->second, failing_reads.count(path) != 0,
                                           read_chunk);
}

OpenedUpdateFile FakeSystem::open_for_update(const std::string& path) {
    ++update_opens;
    const auto found = files.find(path);
    if (found == files.end()) {
        return {nullptr, IoStatus::failure("No such file or directory")};
    }
    if (read_only.count(path) != 0) {
        return {nullptr, IoStatus::failure("Permission denied")};
    }
    return {std::make_unique<FakeUpdateFile>(*this, found->second), IoStatus::success()};
}

std::size_t FakeSystem::allow_write(std::size_t wanted) {
    if (!write_budget) {
        return wanted;
    }
    const std::size_t allowed = std::min(wanted, *write_budget);
    *write_budget -= allowed;
    if (allowed < wanted) {
        write_budget.reset();  // one failure; what follows may undo it
    }
    return allowed;
}

}  // namespace pdrchk::testing
