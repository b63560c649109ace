/*
 * Reads the descriptions of an archive by running a command-line extractor on it, nomarch for ARC
 * and 7-Zip otherwise. ExternalReader::read first has the tool list the entries, then runs it once
 * more for each readable description and takes the content from its standard output. All runs for
 * one archive share a deadline, and the extractions share a budget of decompressed bytes. A
 * failure to list ends the scan with a fault, whereas a failure on one entry is recorded in that
 * entry and the rest go on.
 */
#include "intake/external_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "checks/field_table.h"
#include "intake/extractor_output.h"
#include "intake/reader_protocol.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kNomarchWildcards = "*?";
constexpr std::string_view kTwoOfOneName =
    "the archive holds more than one entry of this name; its extractor cannot tell them apart";

std::string_view format_name(EraFormat format) {
    switch (format) {
        case EraFormat::arj:
            return "an ARJ archive";
        case EraFormat::arc:
            return "an ARC archive";
        case EraFormat::early_zip:
        case EraFormat::none:
            break;
    }
    return "a ZIP archive packed with an early method";
}

// 7-Zip's name for the format: it is told, not left to guess from a name without a suffix.
std::string seven_zip_type(EraFormat format) {
    // Anything but ARJ is read as ZIP; ARC does not come this way, as both argument builders
    // return earlier for it.
    return format == EraFormat::arj ? "-tarj" : "-tzip";
}

std::vector<std::string> listing_arguments(EraFormat format) {
    if (format == EraFormat::arc) {
        // The U is passed here and at extraction alike, because the names asked for later are the
        // ones this listing gave.
        return {"-lU", "--", std::string(kHandedFileName)};
    }
    return {"l", "-slt", seven_zip_type(format), "-sccUTF-8", "--", std::string(kHandedFileName)};
}

// -spd: the name is a name, not a wildcard.
std::vector<std::string> extraction_arguments(EraFormat format, const std::string& name) {
    if (format == EraFormat::arc) {
        return {"-pU", "--", std::string(kHandedFileName), name};
    }
    // With -so the content goes to standard output, so nothing is written to disk; -y and -bd keep
    // the tool from asking questions or showing progress. The "--" ends the switches, so an entry
    // named "-x" is still taken as a name.
    return {"x",  "-so", seven_zip_type(format),       "-spd", "-sccUTF-8", "-bd",
            "-y", "--",  std::string(kHandedFileName), name};
}

std::vector<ListedEntry> parse_listing(EraFormat format, std::string_view output) {
    return format == EraFormat::arc ? parse_nomarch_listing(output) : parse_7zz_listing(output);
}

ArchiveScan unreadable(std::string reason) {
    ArchiveScan scan;
    // Marked as an archive so that the fault is reported as that of an archive, not as a file of
    // some other kind. The reason is cut to kMaxFaultBytes, the bound for faults.
    scan.is_archive = true;
    scan.fault = std::move(reason);
    scan.fault.resize(std::min(scan.fault.size(), kMaxFaultBytes));
    return scan;
}

// The archive's files (folders left out) within the bounds the reader keeps to; the fault says
// when some were left out.
std::vector<std::string> bounded_files(const std::vector<ListedEntry>& entries,
                                       std::string& fault) {
    std::vector<std::string> files;
    std::size_t bytes = 0;
    for (const ListedEntry& entry : entries) {
        if (entry.folder || entry.name.empty()) {
            continue;
        }
        // The first name that breaks a bound ends the list, even if later ones would fit. A name
        // that brings the sum to exactly kMaxListedNameBytes is still taken.
        if (entry.name.size() > kMaxNameBytes || files.size() == kMaxListedNames ||
            bytes + entry.name.size() > kMaxListedNameBytes) {
            fault = "more files than " + std::to_string(kMaxListedNames) +
                    " or 8 MiB of names; the file lists are checked against the first";
            break;
        }
        bytes += entry.name.size();
        files.push_back(entry.name);
    }
    return files;
}

// How many of the files bear each description's name: the extractor picks entries by name, so
// it would give two such entries as one.
std::map<std::string, int> description_counts(const std::vector<std::string>& files) {
    std::map<std::string, int> counts;
    for (const std::string& name : files) {
        // The last part of the name decides whether it is a description, but the whole name is
        // counted: A/README.PDR and B/README.PDR count one each. The keys also serve read as the
        // set of descriptions.
        if (is_description_name(name.substr(folder_part(name).size()))) {
            ++counts[name];
        }
    }
    return counts;
}

bool is_encrypted(const std::vector<ListedEntry>& entries, const std::string& name) {
    return std::any_of(entries.begin(), entries.end(), [&](const ListedEntry& entry) {
        return entry.name == name && entry.encrypted;
    });
}

// One run of the extractor, with what is left of the archive's time.
class ExtractorRun {
  public:
    // The system, the tool and the file are held by reference and must outlive this object. The
    // deadline is a point in time shared by all runs, while time_limit serves only the wording of
    // the timeout message.
    ExtractorRun(System& system, const Extractor& tool, std::string program, HeldFile& file,
                 std::chrono::nanoseconds deadline, std::chrono::seconds time_limit,
                 std::uint64_t memory_bytes)
        : system_(system),
          tool_(tool),
          program_(std::move(program)),
          file_(file),
          deadline_(deadline),
          time_limit_(time_limit),
          memory_bytes_(memory_bytes) {}

    ChildOutcome run(std::vector<std::string> arguments, std::size_t most_output) const {
        ChildRequest request;
        request.program = program_;
        request.arguments = std::move(arguments);
        request.handed = &file_;
        // Each run gets what the earlier ones left: with 10 s in all and 4 s spent on listing, the
        // next may take 6 s. The floor of 1 ms keeps a passed deadline, or a remainder that rounds
        // down to zero, from becoming a zero or negative limit.
        request.time_limit = std::max(std::chrono::milliseconds{1},
                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline_ - system_.monotonic_time()));
        request.most_output = most_output;
        request.most_errors = kMaxExtractorErrors;
        request.memory_bytes = memory_bytes_;
        return system_.run_child(request);
    }

    // Why the run gave no usable answer, or nothing when it ended as a run may. A flood is
    // left to the caller, who knows what its cap means.
    std::optional<std::string> trouble(const ChildOutcome& outcome) const {
        const std::string name(tool_.program);
        if (!outcome.started) {
            return name + " cannot be started: " + outcome.start_failure;
        }
        // SIGXCPU is the signal for used-up processor time, so it is reported as a timeout and
        // must be tested before the crash below.
        if (outcome.timed_out || outcome.signal == "SIGXCPU") {
            return name + " took more than " + std::to_string(time_limit_.count()) + " s";
        }
        // A signal together with a flood is not called a crash, as the output limit was reached. A
        // nonzero exit status is not judged here either; callers check it themselves.
        if (!outcome.signal.empty() && !outcome.flooded) {
            return name + " crashed (" + outcome.signal + ")";
        }
        return std::nullopt;
    }

    // What the tool said when it ended with a failure, or why else it failed.
    std::string complaint(const ChildOutcome& outcome) const {
        const std::string said = extractor_complaint(outcome.errors);
        const std::string name(tool_.program);
        return said.empty()
                   ? name + " stopped (exit status " + std::to_string(outcome.exit_status) + ")"
                   : name + ": " + said;
    }

  private:
    System& system_;
    const Extractor& tool_;
    std::string program_;
    HeldFile& file_;
    std::chrono::nanoseconds deadline_;
    std::chrono::seconds time_limit_;
    std::uint64_t memory_bytes_;
};

ArchivedDescription extract_description(const ExtractorRun& run, EraFormat format,
                                        const std::string& shown, const std::string& name,
                                        std::size_t most, std::uint64_t& decompressed) {
    ArchivedDescription found;
    found.shown = shown + kInnerSeparator + name;
    found.own_name = name.substr(folder_part(name).size());
    // The name would act as a pattern and could bring the content of other entries, so the entry
    // is refused without a run.
    if (format == EraFormat::arc && name.find_first_of(kNomarchWildcards) != std::string::npos) {
        found.fault = "nomarch cannot pick out an entry whose name holds * or ?";
        return found;
    }
    const ChildOutcome outcome = run.run(extraction_arguments(format, name), most);
    if (std::optional<std::string> trouble = run.trouble(outcome)) {
        found.fault = std::move(*trouble);
        return found;
    }
    // A flooded run was cut at its cap, so its exit status says nothing about the entry, and what
    // arrived is kept as capped text.
    if (!outcome.flooded && outcome.exit_status != 0) {
        found.fault = run.complaint(outcome);
        return found;
    }
    // Set for a run that delivered output; the returns above leave the caller's zero, so a failed
    // entry takes nothing from the budget. Text found unreadable below still counts.
    decompressed = outcome.output.size();
    found.capped = outcome.flooded;
    found.text = load_lines_leniently(outcome.output, max_file_lines());
    if (found.text.unreadable) {
        found.fault = "the entry cannot be read";
    }
    return found;
}

}  // namespace

const Extractor& extractor_for(EraFormat format) {
    return format == EraFormat::arc ? kNomarch : kSevenZip;
}

ArchiveScan ExternalReader::reread_early_zip(HeldFile& file, const std::string& shown,
                                             ArchiveScan refused, std::uint64_t most) const {
    // Without 7-Zip the first scan is kept whole, descriptions that were read included, and the
    // refused ones gain a hint on what to install. With it, that scan is dropped and the entire
    // archive is read anew.
    if (find(kSevenZip).empty()) {
        for (ArchivedDescription& found : refused.descriptions) {
            if (found.fault.starts_with(kEarlyZipRefusal)) {
                found.fault += "; install " + std::string(kSevenZip.package) + " to read it";
            }
        }
        return refused;
    }
    return read(file, shown, EraFormat::early_zip, most);
}

std::string ExternalReader::find(const Extractor& tool) const {
    // The separators tell the platform, and with it which of the tool's two program names to look
    // up. An empty result means that the tool was not found.
    const bool windows = system_.path_style().separators == kWindowsPaths.separators;
    return system_.find_program(std::string(windows ? tool.windows_program : tool.program));
}

std::string install_reason(EraFormat format) {
    return std::string(format_name(format)) + "; install " +
           std::string(extractor_for(format).package) + " to read it";
}

ArchiveScan ExternalReader::read(HeldFile& file, const std::string& shown, EraFormat format,
                                 std::uint64_t most) const {
    const Extractor& tool = extractor_for(format);
    std::string program = find(tool);
    if (program.empty()) {
        return unreadable(install_reason(format));
    }
    // The clock starts before the listing, so a slow listing shortens the time for the
    // descriptions.
    const ExtractorRun run(system_, tool, std::move(program), file,
                           system_.monotonic_time() + time_limit_, time_limit_, memory_bytes_);
    const ChildOutcome listed = run.run(listing_arguments(format), kMaxListingBytes);
    if (std::optional<std::string> trouble = run.trouble(listed)) {
        return unreadable(std::move(*trouble));
    }
    // A listing cut at its cap may end inside an entry and hide duplicates, so none of it is used.
    if (listed.flooded) {
        return unreadable(std::string(tool.program) + " listed more than 64 MiB of names");
    }
    const std::vector<ListedEntry> entries = parse_listing(format, listed.output);
    ArchiveScan scan;
    scan.is_archive = true;
    // A failed listing is not the end: the entries it did give are still read, and the fault tells
    // that the archive may be incomplete. Except for ARC, a complaint within the listing itself is
    // preferred to the one from the error output.
    if (listed.exit_status != 0) {
        const std::string in_listing = listing_complaint(listed.output);
        scan.fault = in_listing.empty() || format == EraFormat::arc
                         ? run.complaint(listed)
                         : std::string(tool.program) + ": " + in_listing;
    }
    std::string names_fault;
    const std::vector<std::string> files = bounded_files(entries, names_fault);
    // The fault of the listing takes precedence over the one about left-out names.
    if (scan.fault.empty()) {
        scan.fault = names_fault;
    }
    std::uint64_t left = most;
    const std::map<std::string, int> counts = description_counts(files);
    std::vector<std::string> read_names;  // the entries of the descriptions, in their order
    for (const std::string& name : files) {
        if (!counts.contains(name)) {
            continue;
        }
        // Once the number of descriptions or the bytes run out, the remaining ones are still
        // counted and named, so the caller can tell what was not read.
        if (scan.descriptions.size() == kMaxArchivedDescriptions || left == 0) {
            ++scan.unread_descriptions;
            scan.unread_names.push_back(shown + kInnerSeparator + name);
            continue;
        }
        ArchivedDescription found;
        // Such entries get a row with a fault and start no extractor. Two entries of one name give
        // two rows, and the duplicate is the reason shown even if one of them is encrypted.
        if (is_encrypted(entries, name) || counts.at(name) > 1) {
            found.shown = shown + kInnerSeparator + name;
            found.own_name = name.substr(folder_part(name).size());
            found.fault = counts.at(name) > 1 ? kTwoOfOneName : "the entry is encrypted";
        } else {
            // The smaller of the entry bound and the remaining budget applies: with 100 bytes
            // left, an entry of 300 is cut at 100, marked as capped, and leaves nothing for those
            // after it.
            const auto cap =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kMaxEntryBytes));
            std::uint64_t decompressed = 0;
            found = extract_description(run, format, shown, name, cap, decompressed);
            // left is unsigned; the min keeps it from wrapping round to a huge budget.
            left -= std::min(left, decompressed);
        }
        scan.descriptions.push_back(std::move(found));
        // Pushed together with the description, since give_neighbours pairs the two lists by
        // position. Skipped entries must enter neither.
        read_names.push_back(name);
    }
    // The neighbours come from the bounded list of files, so names dropped by bounded_files are
    // absent from them.
    give_neighbours(scan.descriptions, read_names, files);
    return scan;
}

}  // namespace pdrchk::lint
