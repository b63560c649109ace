/*
 * Sends an open file and a byte budget to a helper and turns its framed answer into descriptions,
 * file names and faults. FrameStream cuts the received bytes into checked frames, AnswerGathering
 * acts on them by kind, and EntryStream hands the bytes frames of one description to the line
 * loader as if they were a file. The answer must keep an order: descriptions, each closed by its
 * entry_end, then names, then one end frame. The first trouble stays in the shared FrameStream and
 * ends the gathering; what was gathered before it is still returned. Neighbours and unread names
 * are worked out after a complete answer, as they need the whole name list.
 */
#include "intake/archive_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "checks/field_table.h"
#include "intake/era_formats.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

// The most one receive can deliver. The block is a member of FrameStream, so a stream on the stack
// takes at least this much of it.
constexpr std::size_t kReceiveBytes = 64 * 1024;

struct Frame {
    std::uint8_t kind = 0;
    std::string payload;
};

// The reader's frames, each within the bounds of its kind, received until the deadline.
class FrameStream {
  public:
    // The deadline covers the whole answer, not one frame. The reader and the system are held by
    // reference and must outlive the stream.
    FrameStream(Helper& reader, System& system, std::chrono::nanoseconds deadline)
        : reader_(reader), system_(system), deadline_(deadline) {}

    // The next frame; nothing once the reader is in trouble (trouble() says which).
    std::optional<Frame> next() {
        if (!fill(kFrameHeaderBytes)) {
            return std::nullopt;
        }
        const FrameHeader header = read_header(std::string_view(buffer_).substr(at_));
        const std::optional<PayloadBounds> bounds = payload_bounds(header.kind);
        // A request is what this side sends, so in an answer it counts as unknown.
        if (!bounds || header.kind == static_cast<std::uint8_t>(FrameKind::request)) {
            return broke("a frame of unknown kind");
        }
        // Checked before the payload is awaited, so a huge declared length cannot make the buffer
        // grow.
        if (header.length < bounds->least || header.length > bounds->most) {
            return broke("a frame longer or shorter than its kind allows");
        }
        if (!fill(kFrameHeaderBytes + header.length)) {
            return std::nullopt;
        }
        // at_ is read afresh here, because the fill above may have moved the unread bytes to the
        // front of the buffer. It advances only once the whole frame is copied out.
        Frame frame{header.kind, buffer_.substr(at_ + kFrameHeaderBytes, header.length)};
        at_ += kFrameHeaderBytes + header.length;
        return frame;
    }

    // Keeps the first trouble, so a later complaint cannot hide a timeout or a closed reader. The
    // returned nullopt lets a caller give up in the same statement.
    std::nullopt_t broke(std::string what) {
        if (trouble_ == ReaderTrouble::none) {
            trouble_ = ReaderTrouble::broke_protocol;
            broken_ = std::move(what);
        }
        return std::nullopt;
    }

    ReaderTrouble trouble() const { return trouble_; }
    const std::string& broken() const { return broken_; }

  private:
    // Receives until `count` bytes past the read position are here; false on trouble.
    bool fill(std::size_t count) {
        // Consumed bytes are dropped only when more must be received, so many small frames in one
        // block are parsed without moving the rest each time.
        if (at_ > 0 && buffer_.size() - at_ < count) {
            buffer_.erase(0, at_);
            at_ = 0;
        }
        while (trouble_ == ReaderTrouble::none && buffer_.size() - at_ < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline_ - system_.monotonic_time());
            // The cast drops fractions: with 900 microseconds left the count is 0 and the wait
            // ends. Bytes already in the buffer are still served after the deadline.
            if (left.count() <= 0) {
                trouble_ = ReaderTrouble::timed_out;
                break;
            }
            // A result that is neither data, closed nor failed changes nothing; the loop goes
            // round and looks at the deadline again.
            const Received got = reader_.receive(block_, left);
            if (got.state == Received::State::data) {
                buffer_.append(block_.data(), got.count);
            } else if (got.state == Received::State::closed ||
                       got.state == Received::State::failed) {
                trouble_ = ReaderTrouble::closed;
            }
        }
        return trouble_ == ReaderTrouble::none;
    }

    Helper& reader_;
    System& system_;
    std::chrono::nanoseconds deadline_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::array<char, kReceiveBytes> block_;  // filled before it is read
    ReaderTrouble trouble_ = ReaderTrouble::none;
    std::string broken_;
};

// One description's raw bytes as a file for the description reader: the bytes frames up to
// its entry_end frame.
class EntryStream final : public HeldFile {
  public:
    explicit EntryStream(FrameStream& frames) : frames_(frames) {}
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        // A new frame is fetched only when the last one is used up: a 100-byte frame read into a
        // 64-byte buffer gives 64, then 36. After entry_end nothing is pending, so a read gives 0,
        // the end of the file; trouble gives a failed read instead.
        if (pending_.size() == at_ && !ended_ && !next_chunk()) {
            return std::nullopt;
        }
        const std::size_t count = std::min(buffer.size(), pending_.size() - at_);
        std::copy_n(pending_.data() + at_, count, buffer.data());
        at_ += count;
        return count;
    }
    // The length is not known in advance; the entry_end frame is what ends the entry.
    std::optional<std::uint64_t> size() override { return std::nullopt; }
    IoStatus read_at(std::uint64_t, std::span<char>) override { return unsupported(); }
    IoStatus write_at(std::uint64_t, std::span<const char>) override { return unsupported(); }
    IoStatus truncate(std::uint64_t) override { return unsupported(); }
    IoStatus sync() override { return IoStatus::success(); }

    // Takes the frames the description reader left, up to the entry's end; false on trouble.
    bool drain() {
        // Unread bytes are discarded as the next frame replaces them. Without this, an entry the
        // loader left early would leave bytes frames for AnswerGathering, which refuses them.
        while (!ended_) {
            if (!next_chunk()) {
                return false;
            }
        }
        return true;
    }
    bool capped() const { return capped_; }
    const std::string& fault() const { return fault_; }

  private:
    static IoStatus unsupported() { return IoStatus::failure("Bad file descriptor"); }

    bool next_chunk() {
        std::optional<Frame> frame = frames_.next();
        if (!frame) {
            return false;
        }
        pending_.clear();
        at_ = 0;
        if (frame->kind == static_cast<std::uint8_t>(FrameKind::bytes)) {
            // Summed over the entry's frames, since the bounds of a kind limit just one frame.
            total_ += frame->payload.size();
            if (total_ > kMaxEntryBytes) {
                return frames_.broke("more bytes of an entry than are read"), false;
            }
            pending_ = std::move(frame->payload);
            return true;
        }
        // The entry_end payload is a flag byte, 0 or 1 for capped, then the fault text, empty when
        // there is none.
        if (frame->kind != static_cast<std::uint8_t>(FrameKind::entry_end) ||
            static_cast<unsigned char>(frame->payload[0]) > 1) {
            return frames_.broke("an entry without its end"), false;
        }
        ended_ = true;
        capped_ = frame->payload[0] == 1;
        fault_ = frame->payload.substr(1);
        return true;
    }

    FrameStream& frames_;
    std::string pending_;
    std::size_t at_ = 0;
    std::uint64_t total_ = 0;
    bool ended_ = false;
    bool capped_ = false;
    std::string fault_;
};

// Gathers one archive's answer from its frames.
class AnswerGathering {
  public:
    AnswerGathering(FrameStream& frames, const std::string& shown)
        : frames_(frames), shown_(shown) {}

    ReaderAnswer gather() {
        ReaderAnswer answer;
        // take() does the work and returns false on trouble; done_ is set by the end frame.
        while (!done_ && take(frames_.next(), answer.scan)) {
        }
        answer.trouble = frames_.trouble();
        answer.broken = frames_.broken();
        if (answer.trouble == ReaderTrouble::none) {
            give_neighbours(answer.scan.descriptions, entry_names_, files_);
            name_unread(answer.scan);
        }
        return answer;
    }

  private:
    // The descriptions past those read are among the archive's names: each is named, so that
    // it gets a row of its own.
    void name_unread(ArchiveScan& scan) const {
        if (scan.unread_descriptions == 0) {
            return;
        }
        // Names are compared with their folders, so an unread description is still named when one
        // of the same name in another folder was read.
        const std::set<std::string> read(entry_names_.begin(), entry_names_.end());
        for (const std::string& name : files_) {
            // The reader's count is the upper limit; fewer names are given when the list holds
            // fewer matches.
            if (scan.unread_names.size() == scan.unread_descriptions) {
                break;
            }
            if (is_description_name(name.substr(folder_part(name).size())) &&
                !read.contains(name)) {
                scan.unread_names.push_back(
                    shown_ + kInnerSeparator +
                    (container_.empty() ? "" : container_ + kInnerSeparator) + name);
            }
        }
    }

    bool take(std::optional<Frame> frame, ArchiveScan& scan) {
        if (!frame) {
            return false;
        }
        switch (static_cast<FrameKind>(frame->kind)) {
            case FrameKind::description:
                return take_description(frame->payload, scan);
            case FrameKind::name:
                return take_name(std::move(frame->payload));
            case FrameKind::end:
                return take_end(frame->payload, scan);
            default:
                // Bytes and entry_end frames are consumed by EntryStream while a description is
                // being taken, so one arriving here belongs to no entry.
                return frames_.broke("an entry's bytes outside any entry"), false;
        }
    }

    bool take_description(std::string_view payload, ArchiveScan& scan) {
        const std::uint32_t container_size = get_u32(payload);
        payload.remove_prefix(4);
        // What follows the four-byte size is the container's name and then the entry's: with size
        // 9 and 20 bytes left, the entry's name has 11. The second test refuses an empty entry
        // name and keeps the subtraction after it from wrapping.
        if (container_size > kMaxNameBytes || container_size >= payload.size() ||
            payload.size() - container_size > kMaxNameBytes) {
            return frames_.broke("a description's name out of bounds"), false;
        }
        if (scan.descriptions.size() == kMaxArchivedDescriptions) {
            return frames_.broke("more descriptions than are read"), false;
        }
        const std::string container(payload.substr(0, container_size));
        // A single container_ serves the whole answer, and name_unread() puts it before the unread
        // names, so the descriptions must agree on it.
        if (!scan.descriptions.empty() && container != container_) {
            return frames_.broke("descriptions of two inner archives"), false;
        }
        if (!files_.empty()) {
            return frames_.broke("a description after the names"), false;
        }
        container_ = container;
        const std::string name(payload.substr(container_size));
        ArchivedDescription found;
        found.shown = shown_ + kInnerSeparator +
                      (container.empty() ? "" : container + kInnerSeparator) + name;
        found.own_name = name.substr(folder_part(name).size());
        EntryStream entry(frames_);
        found.text = load_lines_leniently(entry, max_file_lines());
        // Must come before capped() and fault(), which are set by the entry_end frame. On trouble
        // the half-read description is not added.
        if (!entry.drain()) {
            return false;
        }
        found.capped = entry.capped();
        found.fault = entry.fault();
        // The reader's own fault is more exact and is kept when there is one.
        if (found.fault.empty() && found.text.unreadable) {
            found.fault = "the entry cannot be read";
        }
        scan.descriptions.push_back(std::move(found));
        // Grows in step with scan.descriptions: give_neighbours() pairs the two by index.
        entry_names_.push_back(name);
        return true;
    }

    bool take_name(std::string name) {
        // The count alone would not bound memory, so the total bytes are limited too.
        name_bytes_ += name.size();
        if (files_.size() == kMaxListedNames || name_bytes_ > kMaxListedNameBytes) {
            return frames_.broke("more names than are taken"), false;
        }
        files_.push_back(std::move(name));
        return true;
    }

    bool take_end(std::string_view payload, ArchiveScan& scan) {
        // The layout is one flag byte, an eight-byte count, then the fault text. The lower bound
        // of this kind in payload_bounds() must cover the first nine bytes, as the length is not
        // checked here.
        const auto is_archive = static_cast<unsigned char>(payload[0]);
        const std::uint64_t unread = get_u64(payload.substr(1));
        const std::string fault(payload.substr(9));
        const bool holds_something =
            !scan.descriptions.empty() || !files_.empty() || !fault.empty() || unread != 0;
        if (is_archive > 1 || (is_archive == 0 && holds_something)) {
            return frames_.broke("a file that is no archive with something in it"), false;
        }
        scan.is_archive = is_archive == 1;
        scan.unread_descriptions =
            static_cast<std::size_t>(std::min<std::uint64_t>(unread, kMaxUnreadCount));
        scan.fault = fault;
        done_ = true;
        return true;
    }

    // More unread descriptions than this are counted as this many.
    static constexpr std::uint64_t kMaxUnreadCount = 1ULL << 40U;

    FrameStream& frames_;
    // A reference, so the caller's string must live as long as the gathering.
    const std::string& shown_;
    std::string container_;
    std::vector<std::string> entry_names_;
    std::vector<std::string> files_;
    std::size_t name_bytes_ = 0;
    bool done_ = false;
};

}  // namespace

// The folder keeps its slash: "a/b/c.txt" gives "a/b/" and "c.txt" gives the empty string, so the
// name proper starts at the result's size. A backslash is not a separator.
std::string folder_part(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// The files are sorted by folder once and each folder is then found by a search, so an archive of
// many descriptions takes no time that grows with their number times the files'.
void give_neighbours(std::vector<ArchivedDescription>& descriptions,
                     const std::vector<std::string>& names, const std::vector<std::string>& files) {
    using Placed = std::pair<std::string_view, std::string_view>;  // folder, name in it
    // The views point into `files`, which must stay unchanged while they are in use.
    std::vector<Placed> placed;
    placed.reserve(files.size());
    for (const std::string& file : files) {
        const std::size_t cut = folder_part(file).size();
        // An entry such as "docs/" is all folder and has no name to list.
        if (cut < file.size()) {
            placed.emplace_back(std::string_view(file).substr(0, cut),
                                std::string_view(file).substr(cut));
        }
    }
    // Sorting by folder first is what the search below needs; the names inside a folder come out
    // sorted as well.
    std::sort(placed.begin(), placed.end());
    // equal_range compares in both directions, hence the two overloads.
    struct ByFolder {
        bool operator()(const Placed& file, std::string_view folder) const {
            return file.first < folder;
        }
        bool operator()(std::string_view folder, const Placed& file) const {
            return folder < file.first;
        }
    };
    for (std::size_t n = 0; n < descriptions.size(); ++n) {
        const std::string folder = folder_part(names[n]);
        const auto [first, last] =
            std::equal_range(placed.begin(), placed.end(), std::string_view(folder), ByFolder{});
        // The folder must match exactly: for "docs/", "docs/a.txt" is a neighbour and
        // "docs/sub/b.txt" is not. The description's own name is included when it is among the
        // files.
        for (auto file = first; file != last; ++file) {
            descriptions[n].neighbours.emplace_back(file->second);
        }
    }
}

// A broad test on the first bytes: a NUL alone is enough, so a yes does not prove an archive. The
// reader's end frame can still say that the file is none.
bool may_be_archive(std::string_view first_bytes) {
    return looks_like_archive(first_bytes) || era_format_of(first_bytes) != EraFormat::none ||
           first_bytes.find('\0') != std::string_view::npos;
}

bool archives_supported() {
    return PDRCHK_ARCHIVES != 0;
}

ReaderAnswer ask_reader(Helper& reader, HeldFile& file, const std::string& shown,
                        std::uint64_t most, System& system, std::chrono::nanoseconds deadline) {
    std::string budget;
    put_u64(budget, most);
    const std::string request = frame(FrameKind::request, budget);
    // When sending fails no frame is awaited, and the scan stays empty.
    if (!reader.send(request, &file).ok()) {
        ReaderAnswer answer;
        answer.trouble = ReaderTrouble::cannot_send;
        return answer;
    }
    // Bytes received after the end frame are dropped with this stream.
    FrameStream frames(reader, system, deadline);
    return AnswerGathering(frames, shown).gather();
}

}  // namespace pdrchk::lint
