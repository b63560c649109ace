/*
 * Lets worker threads that want a listing at the same moment share one child process. A caller
 * queues a record that lives on its own stack, then either waits or becomes a runner: it takes a
 * batch off the shared queue, runs it with the mutex released and marks its records done. The
 * batch a caller runs need not hold its own archive. The combined output is cut into one part for
 * each archive, and a batch's parts are handed out all together or not at all.
 */
#include "intake/listing_batches.h"

#include <utility>

#include "intake/external_reader.h"

namespace pdrchk::lint {
namespace {

// Runs of 7zz listing at once: the workers between them extract descriptions meanwhile.
constexpr unsigned kMostRuns = 4;
constexpr std::string_view kArchiveHeader = "Listing archive: ";

std::vector<std::string> batch_arguments(EraFormat format, std::size_t count) {
    std::vector<std::string> arguments = {"l", "-slt", format == EraFormat::arj ? "-tarj" : "-tzip",
                                          "-sccUTF-8", "-an"};
    for (std::size_t n = 0; n < count; ++n) {
        arguments.push_back("-ai!" + handed_file_name(n));
    }
    return arguments;
}

// Which of `count` handed files `name` is ("/dev/fd/3" the first).
std::optional<std::size_t> handed_index(std::string_view name, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        if (name == handed_file_name(n)) {
            return n;
        }
    }
    return std::nullopt;
}

}  // namespace

// With a count of 2, a header at byte 0 naming the second file and one at byte 500 naming the
// first make bytes 0 to 499 part 1 and the rest part 0. Text before the first header belongs to no
// part and is dropped.
std::optional<std::vector<std::string>> split_listings(std::string_view output, std::size_t count) {
    std::vector<std::optional<std::string>> parts(count);
    std::optional<std::size_t> current;  // the archive whose part is being read
    std::size_t part_start = 0;
    const auto close_part = [&](std::size_t at) {
        if (current) {
            parts[*current] = std::string(output.substr(part_start, at - part_start));
        }
    };
    for (std::size_t at = 0; at < output.size();) {
        // A last line without a line end gives npos, cut here to the size, so the step past it
        // ends the loop.
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string_view line = output.substr(at, end - at);
        if (line.starts_with(kArchiveHeader)) {
            close_part(at);
            current = handed_index(line.substr(kArchiveHeader.size()), count);
            // The part before was closed just above, so a second header for the same archive finds
            // its part filled even when it follows directly.
            if (!current || parts[*current]) {
                return std::nullopt;
            }
            parts[*current] = std::string();
            part_start = at;
        }
        at = end + 1;
    }
    close_part(output.size());
    std::vector<std::string> all;
    for (std::optional<std::string>& part : parts) {
        if (!part) {
            return std::nullopt;
        }
        all.push_back(std::move(*part));
    }
    return all;
}

std::optional<std::string> ListingBatches::listing(const std::string& program, HeldFile& file,
                                                   EraFormat format) {
    // The queue and the batches hold plain pointers to this record, so this call must not return
    // before `done` is set.
    Waiting mine{&file, format};
    std::unique_lock<std::mutex> hold(mutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
        // Mine may be in a batch that is running already.
        if (running_ == kMostRuns || queue_.empty()) {
            finished_.wait(hold);
            continue;
        }
        const std::vector<Waiting*> batch = take_batch();
        ++running_;
        hold.unlock();
        run_batch(program, batch);
        hold.lock();
        --running_;
        for (Waiting* each : batch) {
            each->done = true;
        }
        // Wakes everyone: some wait for their own result, others for a free run.
        finished_.notify_all();
    }
    return std::move(mine.listing);
}

// The first waiting archives of the first one's format, as many as a child may be handed.
std::vector<ListingBatches::Waiting*> ListingBatches::take_batch() {
    std::vector<Waiting*> batch;
    const EraFormat format = queue_.front()->format;
    // The front record always matches, so the batch is never empty; from ARJ, ZIP, ARJ it takes
    // both ARJs and leaves the ZIP queued.
    for (auto each = queue_.begin(); each != queue_.end() && batch.size() < kMostHandedFiles;) {
        if ((*each)->format == format) {
            batch.push_back(*each);
            each = queue_.erase(each);
        } else {
            ++each;
        }
    }
    return batch;
}

void ListingBatches::run_batch(const std::string& program,
                               const std::vector<Waiting*>& batch) const {
    ChildRequest request;
    request.program = program;
    request.arguments = batch_arguments(batch.front()->format, batch.size());
    for (Waiting* each : batch) {
        request.handed.push_back(each->file);
    }
    request.time_limit = time_limit_;
    request.most_output = kMaxListingBytes;
    request.most_errors = kMaxExtractorErrors;
    request.memory_bytes = memory_bytes_;
    const ChildOutcome outcome = system_.run_child(request);
    // The listings stay empty, yet the caller still marks the records done, so nobody waits
    // forever.
    if (!outcome.started || outcome.timed_out || outcome.flooded || !outcome.exited ||
        outcome.exit_status != 0) {
        return;
    }
    std::optional<std::vector<std::string>> parts = split_listings(outcome.output, batch.size());
    if (!parts) {
        return;
    }
    for (std::size_t n = 0; n < batch.size(); ++n) {
        batch[n]->listing = std::move((*parts)[n]);
    }
}

}  // namespace pdrchk::lint
