/*
 * Has archives read by helper processes that are kept and used again. A scan first looks at the
 * file's opening bytes: an era format goes to the external reader, the rest to a helper taken from
 * the idle list or newly started, which goes back there after a good answer. The mutex guards only
 * that list, so a helper being asked belongs to one thread, and starting or ending one holds up
 * nobody else. A helper's trouble comes back as a fault in the scan.
 */
#include "intake/reader_pool.h"

#include <algorithm>
#include <utility>

#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::uint64_t kBytesPerMib = 1024 * 1024;

ArchiveScan unreadable_archive(std::string reason) {
    ArchiveScan scan;
    scan.is_archive = true;
    scan.fault = std::move(reason);
    return scan;
}

std::string cannot_start_reason() {
    return "the archive reader (" + std::string(kReaderProgram) +
           ") cannot be started: it belongs beside pdrlint or in " +
           std::string(kReaderInstalledFolder);
}

std::string first_bytes_of(HeldFile& file) {
    std::string first(kArchiveSniffBytes, '\0');
    // A file shorter than the sniff length shrinks the buffer, so the read asks for no more than
    // the file holds; an unknown size or a failed read gives an empty string.
    first.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(file.size().value_or(0), kArchiveSniffBytes)));
    return file.read_at(0, first).ok() ? first : std::string();
}

// Without a reader, what looks like an archive is one nobody checked; anything else is read as
// a description.
ArchiveScan without_reader(HeldFile& file) {
    if (!looks_like_archive(first_bytes_of(file))) {
        return {};
    }
    return unreadable_archive(cannot_start_reason());
}

}  // namespace

ReaderPool::ReaderPool(System& system, ReaderLimits limits, unsigned most_idle)
    : system_(system),
      limits_(limits),
      most_idle_(most_idle),
      external_(system, limits.time, limits.memory_mib * kBytesPerMib) {}

// Takes no lock, so no scan may still be running.
ReaderPool::~ReaderPool() {
    for (Reader& reader : idle_) {
        reader.helper->end(false);
    }
}

ArchiveScan ReaderPool::scan(HeldFile& file, const std::string& shown, std::uint64_t most) {
    const EraFormat era = era_format_of(first_bytes_of(file));
    if (era != EraFormat::none) {
        return external_.read(file, shown, era, most);
    }
    ArchiveScan scan = scan_with_readers(file, shown, most);
    // This is known only from the reader's refusal, so the external reader gets its turn after the
    // scan, with the refused result in hand.
    if (refused_for_early_zip_method(scan)) {
        return external_.reread_early_zip(file, shown, std::move(scan), most);
    }
    return scan;
}

ArchiveScan ReaderPool::scan_with_readers(HeldFile& file, const std::string& shown,
                                          std::uint64_t most) {
    // A reader that went while it was idle cannot take the archive: a new one is asked once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<Reader> reader = take();
        if (!reader) {
            return without_reader(file);
        }
        // Set anew in each attempt and after the reader is taken, so neither a start nor a failed
        // first attempt uses up the archive's time.
        const std::chrono::nanoseconds deadline = system_.monotonic_time() + limits_.time;
        ReaderAnswer answer = ask_reader(*reader->helper, file, shown, most, system_, deadline);
        if (answer.trouble == ReaderTrouble::none) {
            ++reader->archives;
            give_back(std::move(*reader));
            return std::move(answer.scan);
        }
        // Only a reader that has answered before earns a second attempt; one that fails on its
        // first archive is reported at once.
        if (answer.trouble == ReaderTrouble::cannot_send && attempt == 0 && reader->archives > 0) {
            reader->helper->end(true);
            continue;
        }
        // The reader is not given back: finding the reason also ends it.
        return unreadable_archive(trouble_reason(answer, *reader->helper));
    }
    return unreadable_archive(cannot_start_reason());
}

std::optional<ReaderPool::Reader> ReaderPool::take() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!idle_.empty()) {
            Reader reader = std::move(idle_.back());
            idle_.pop_back();
            return reader;
        }
    }
    std::unique_ptr<Helper> helper = start();
    if (!helper) {
        return std::nullopt;
    }
    return Reader{std::move(helper), 0};
}

void ReaderPool::give_back(Reader reader) {
    // The archive just read is already counted, so a reader is ended on reaching the limit; with
    // `most_idle_` at 0 each is ended after one archive.
    if (reader.archives < kArchivesPerReader) {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (idle_.size() < most_idle_) {
            idle_.push_back(std::move(reader));
            return;
        }
    }
    reader.helper->end(false);
}

// Beside pdrlint, else where an installation keeps it.
std::unique_ptr<Helper> ReaderPool::start() const {
    const PathStyle style = system_.path_style();
    const std::string folder = directory_of(system_.own_path(), style.separators);
    std::string beside = folder;
    beside.append(kReaderProgram);
    std::string installed = folder;
    installed.append(kReaderInstalledFolder).append(kReaderProgram);
    // The installed place is tried only when the reader beside the program does not start.
    for (const std::string& candidate : {beside, installed}) {
        if (std::unique_ptr<Helper> helper = system_.start_helper(candidate, reader_arguments())) {
            return helper;
        }
    }
    return nullptr;
}

std::vector<std::string> ReaderPool::reader_arguments() const {
    const auto seconds = static_cast<std::uint64_t>(limits_.time.count());
    // The limit is kept in MiB but passed in bytes: 64 becomes 67108864.
    return {"--memory", std::to_string(limits_.memory_mib * kBytesPerMib), "--cpu-seconds",
            std::to_string(seconds)};
}

// Ends the reader in trouble and says why, as its archive's row will.
std::string ReaderPool::trouble_reason(const ReaderAnswer& answer, Helper& helper) const {
    const bool ended_by_pdrlint = answer.trouble != ReaderTrouble::closed;
    // Comes before the switch so that the reader is ended whatever the trouble, even where the
    // reason does not need its ending.
    const HelperEnding ending = helper.end(ended_by_pdrlint);
    const std::string took =
        "the archive reader took more than " + std::to_string(limits_.time.count()) + " s";
    switch (answer.trouble) {
        case ReaderTrouble::timed_out:
            return took;
        case ReaderTrouble::broke_protocol:
            return "the archive reader sent what the protocol does not allow (" + answer.broken +
                   ")";
        // Here the trouble itself explains little, so the reason is drawn from how the process
        // ended.
        case ReaderTrouble::none:
        case ReaderTrouble::cannot_send:
        case ReaderTrouble::closed:
            break;
    }
    if (ending.exited && ending.exit_status == kReaderExitOutOfMemory) {
        return "the archive reader needed more than " + std::to_string(limits_.memory_mib) + " MiB";
    }
    // These signals tell of processor time used up, so they get the same words as a missed
    // deadline.
    if (ending.signal == "SIGXCPU" || ending.signal == "SIGPROF") {
        return took;
    }
    // Must come before the general signal test, which would call this a crash.
    if (ending.signal == "SIGSYS") {
        return "the archive reader made a call its sandbox forbids (SIGSYS)";
    }
    if (!ending.signal.empty()) {
        return "the archive reader crashed (" + ending.signal + ")";
    }
    return "the archive reader stopped (exit status " + std::to_string(ending.exit_status) + ")";
}

}  // namespace pdrchk::lint
