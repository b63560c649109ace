/*
 * Merges sorted reports into one: each input stands at one row, a heap picks the row whose
 * submission comes first in walk order, and its bytes are copied out unchanged. The inputs are
 * opened and their first rows checked before the output is started, and they must share one format
 * and one set of columns. Rows of one submission come out together and are counted as a group for
 * the summary. Incomplete rows are held back, and a single one with their total ends the merged
 * report. Trouble on the way stops the merge before the new file is committed.
 */
#include "intake/report_merge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/report.h"
#include "format/utf8.h"
#include "intake/archive_scan.h"
#include "intake/intake_run.h"
#include "intake/report_file.h"
#include "intake/submission_check.h"
#include "intake/tree_walk.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;
constexpr std::size_t kWriteBytes = 64 * 1024;
constexpr double kNanosecondsPerSecond = 1e9;
constexpr std::string_view kCsvRecordEnd = "\r\n";
constexpr char kJsonRecordEnd = '\n';

// truncated is a last record without its line end, failed a read that did not work; both stop the
// merge, while end only takes the input out of it.
enum class Got { record, end, truncated, failed };

// One report read a record at a time: a CSV record ends in CR LF outside quotes, a JSON line in
// LF. Only the record being read is held, and what one read brought beyond it.
class RecordReader {
  public:
    explicit RecordReader(std::unique_ptr<HeldFile> file) : file_(std::move(file)) {}

    // The first bytes, as many as one read gives (fewer only at the end): they tell the format.
    std::optional<std::string_view> start() {
        // The bytes read here stay in buffer_, so next still gives the first record whole. The
        // view returned is good only until next changes the buffer.
        if (!read_more()) {
            return std::nullopt;
        }
        return std::string_view(buffer_);
    }

    Got next(bool csv, std::string& record) {
        for (;;) {
            if (const std::optional<std::size_t> end = record_end(csv)) {
                record.assign(buffer_, at_, *end - at_);
                at_ = *end;
                scanned_ = at_;
                quoted_ = false;
                return Got::record;
            }
            // Bytes left at the end of the file are a record whose end never came, such as a CSV
            // row whose quotes do not close.
            if (ended_) {
                return at_ == buffer_.size() ? Got::end : Got::truncated;
            }
            // Drops the records already given out, so the buffer holds the unfinished one and what
            // the next read adds. scanned_ is never before at_, so the subtraction cannot wrap,
            // and the search goes on at the same byte as before.
            buffer_.erase(0, at_);
            scanned_ -= at_;
            at_ = 0;
            if (!read_more()) {
                return Got::failed;
            }
        }
    }

  private:
    bool read_more() {
        const std::size_t had = buffer_.size();
        buffer_.resize(had + kReadBytes);
        const std::optional<std::size_t> got =
            file_->read(std::span<char>(buffer_).subspan(had, kReadBytes));
        buffer_.resize(had + got.value_or(0));
        // Only a read of no bytes is the end of the file. A short read is not, so next tries again
        // before it calls a record truncated.
        ended_ = got.has_value() && *got == 0;
        return got.has_value();
    }

    // Where the record that starts at at_ ends, past its line end; nothing when the buffer does
    // not hold its end yet. What was searched is remembered, so a long record is searched once
    // however many reads bring it.
    std::optional<std::size_t> record_end(bool csv) {
        if (!csv) {
            const std::size_t lf = buffer_.find(kJsonRecordEnd, scanned_);
            scanned_ = lf == std::string::npos ? buffer_.size() : lf;
            return lf == std::string::npos ? std::nullopt : std::optional(lf + 1);
        }
        // A CR LF ends the record where the quotes before it are closed: an even count.
        for (;;) {
            // For the record "a CR LF b" CR LF, quotes included, the first CR has one quote before
            // it, so quoted_ is true and the search goes on. The second CR finds one more quote,
            // quoted_ turns false, and the LF after it ends the record.
            const std::size_t cr = buffer_.find('\r', scanned_);
            const std::size_t stop = cr == std::string::npos ? buffer_.size() : cr;
            const auto quotes =
                std::count(buffer_.begin() + static_cast<std::ptrdiff_t>(scanned_),
                           buffer_.begin() + static_cast<std::ptrdiff_t>(stop), '"');
            // Only whether the count is odd matters, so a doubled quote inside a cell flips the
            // state twice and leaves it as it was. Quotes before stop are now counted, and a later
            // search must not start before it.
            quoted_ = quoted_ != (quotes % 2 != 0);
            scanned_ = stop;  // a CR is looked at again once the byte after it is read
            if (cr == std::string::npos || cr + 1 == buffer_.size()) {
                return std::nullopt;
            }
            scanned_ = cr + 1;
            if (!quoted_ && buffer_[cr + 1] == '\n') {
                return cr + kCsvRecordEnd.size();
            }
        }
    }

    std::unique_ptr<HeldFile> file_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::size_t scanned_ = 0;  // where the search for the record's end goes on
    bool quoted_ = false;      // whether the record is inside quotes at scanned_
    bool ended_ = false;
};

// Where the columns the merge reads stand in a row.
struct ColumnPlaces {
    std::size_t path = 0;
    std::size_t verdict = 0;
    std::size_t submission = 0;
    std::optional<std::size_t> reason;
};

std::optional<ColumnPlaces> places_of(const ReportColumns& columns) {
    const auto place = [&](ReportColumn wanted) -> std::optional<std::size_t> {
        const auto found = std::find(columns.begin(), columns.end(), wanted);
        return found == columns.end() ? std::nullopt
                                      : std::optional<std::size_t>(found - columns.begin());
    };
    const auto path = place(ReportColumn::path);
    const auto verdict = place(ReportColumn::verdict);
    const auto submission = place(ReportColumn::submission);
    // These three are required: the submission gives the order and the groups, the verdict the
    // counts and the exit status, the path the kind of the submission. A report without a reason
    // column can still be merged.
    if (!path || !verdict || !submission) {
        return std::nullopt;
    }
    return ColumnPlaces{*path, *verdict, *submission, place(ReportColumn::reason)};
}

// What the merge needs of a row: its place, and what the summary counts. False when its
// verdict is none that pdrlint gives.
bool read_facts(std::vector<std::string>& cells, const ColumnPlaces& places, ReportRow& facts) {
    const std::optional<RowVerdict> verdict = verdict_of_name(cells[places.verdict]);
    if (!verdict) {
        return false;
    }
    facts.verdict = *verdict;
    // Swapping avoids copies and leaves the older strings in cells, so from here on cells no
    // longer holds this row.
    facts.path.swap(cells[places.path]);
    facts.submission.swap(cells[places.submission]);
    // facts is used again for row after row; without this, a report with no reason column could
    // keep an old reason.
    facts.reason.clear();
    if (places.reason) {
        facts.reason.swap(cells[*places.reason]);
    }
    return true;
}

// The kind of a submission as its rows tell it, for the summary's places.
void count_kind(std::span<const ReportRow> rows, Tally& tally) {
    const ReportRow& first = rows.front();
    const std::string& submission = first.submission;
    // True where the row's path is the submission followed by one of the marks. The size check
    // comes first, so the byte after the submission exists when it is looked at.
    const auto below = [&](const ReportRow& row, std::string_view marks) {
        return row.path.size() > submission.size() && row.path.starts_with(submission) &&
               marks.find(row.path[submission.size()]) != std::string_view::npos;
    };
    const std::string_view entry_mark(&kInnerSeparator, 1);
    // A submission is an archive when a row's path goes on with kInnerSeparator right after its
    // name. An archive that gave only one row, under its own path, has no such path and is known
    // by its reason or its name instead. What is left counts as a folder.
    if (first.verdict == RowVerdict::not_an_archive) {
        ++tally.others;
    } else if (std::any_of(rows.begin(), rows.end(),
                           [&](const ReportRow& row) { return below(row, entry_mark); }) ||
               (rows.size() == 1 && first.path == submission &&
                (first.reason == kNoDescriptionInArchive || has_archive_name(submission)))) {
        ++tally.archives;
    } else {
        ++tally.folders;
    }
}

// "...: 12 submissions not checked": the count an incomplete row names.
std::uint64_t not_checked_in(std::string_view reason) {
    // The last ": " is taken, since the text before it may hold others. For ": 12 submissions not
    // checked" the loop starts at the 1, makes 1 and then 1 * 10 + 2 = 12, and stops at the space.
    // Characters other than digits are passed over, so "1,234" gives 1234, and a reason without
    // digits gives 0.
    const std::size_t colon = reason.rfind(": ");
    std::uint64_t count = 0;
    for (std::size_t at = colon == std::string_view::npos ? 0 : colon + 2;
         at < reason.size() && reason[at] != ' '; ++at) {
        if (reason[at] >= '0' && reason[at] <= '9') {
            count = count * 10 + static_cast<std::uint64_t>(reason[at] - '0');
        }
    }
    return count;
}

// One report being merged. record, cells and facts belong to the row it stands at, and advance
// replaces them together. rows counts the rows read so far, incomplete ones too but not a CSV
// header.
struct Input {
    std::string path;
    std::unique_ptr<RecordReader> reader;
    std::string record = {};  // the row it stands at, as its bytes
    std::vector<std::string> cells = {};
    ReportRow facts = {};
    std::string last = {};  // the submission of the row before
    bool done = false;
    std::uint64_t rows = 0;
};

class Merge {
  public:
    Merge(System& system, const Settings& settings)
        : system_(system),
          settings_(settings),
          separators_(system.path_style().separators),
          started_(system.monotonic_time()) {}

    int run() {
        if (settings_.report.empty()) {
            return trouble("--merge writes the merged report to --report=FILE");
        }
        if (settings_.paths.size() == 1 && settings_.paths.front().empty()) {
            return trouble("--merge takes the reports to merge");
        }
        // The inputs come first: opening them sets json_, header_ and columns_, which the output
        // needs, and an unreadable or unsuitable report is found before a new file is started.
        if (!open_inputs() || !start_output()) {
            return kExitTrouble;
        }
        start_heap();
        while (const std::optional<std::size_t> next = least()) {
            Input& input = inputs_[*next];
            // The row is copied and counted before advance, which overwrites record and facts with
            // the input's next row. The input is out of the heap meanwhile, so its changing
            // submission cannot upset the heap's order.
            out_ += input.record;
            count(input.facts);
            if (!advance(input) || (out_.size() >= kWriteBytes && !flush())) {
                return kExitTrouble;
            }
            put_back(*next);
        }
        // count closes a group only when a row of another submission comes, so the last group is
        // still open here.
        count_group();
        if (stopped_early_) {
            tally_.stopped_early = true;
            tally_.not_checked = not_checked_;
            // A report that stopped early has had at least one row read, so columns_ is set here
            // even for JSON. The reason is made from the tally, which must hold the total first.
            ReportRow last{{}, RowVerdict::incomplete, {}, 0, 0, {}, 0, {}};
            last.reason = stopped_early_reason(tally_);
            json_ ? append_json_row(out_, last, columns_) : append_csv_row(out_, last, columns_);
        }
        if (!finish_output()) {
            return kExitTrouble;
        }
        say_summary();
        return any_failing_ ? kExitErrors : kExitClean;
    }

  private:
    int trouble(const std::string& why) {
        system_.write_stderr("pdrlint: " + printable_name(why) + "\n");
        return kExitTrouble;
    }

    // Returns false so that a check can report its trouble and fail in one statement.
    bool fail(const std::string& why) {
        trouble(why);
        return false;
    }

    bool open_inputs() {
        for (const std::string& path : settings_.paths) {
            OpenedFile opened = system_.open_file(path, FileAccess::read);
            if (!opened.file) {
                return fail(path + ": cannot be read (" + opened.write_access.reason() + ")");
            }
            Input input{path, std::make_unique<RecordReader>(std::move(opened.file))};
            const std::optional<std::string_view> first = input.reader->start();
            if (!first) {
                return fail(path + ": cannot be read");
            }
            if (first->empty()) {
                continue;  // a JSON report of no rows
            }
            // A JSON line starts with its object's brace. Anything else is taken for CSV, also a
            // byte order mark, and its header is then checked.
            const bool json = first->front() == '{';
            if (!inputs_.empty() && json != json_) {
                return fail(path + ": a " + (json ? "JSON lines" : "CSV") + " report, but " +
                            inputs_.front().path + " is " + (json_ ? "JSON lines" : "CSV"));
            }
            json_ = json;
            // Pushed before its rows are read, because the messages about differing columns name
            // inputs_.front(), which may be this very input.
            inputs_.push_back(std::move(input));
            if (!json && !read_header(inputs_.back())) {
                return false;
            }
            if (!advance(inputs_.back())) {
                return false;
            }
        }
        return true;
    }

    bool read_header(Input& input) {
        std::string header;
        if (input.reader->next(true, header) != Got::record) {
            return fail(input.path + ": holds no header line");
        }
        // The first CSV header becomes the merged report's header, byte for byte, with its byte
        // order mark if it has one. The mark and the line end are taken off only for the parsing
        // of the names.
        if (header_.empty()) {
            header_ = header;
            std::string_view names(header_);
            names.remove_suffix(kCsvRecordEnd.size());
            if (names.starts_with(kUtf8ByteOrderMark)) {
                names.remove_prefix(kUtf8ByteOrderMark.size());
            }
            return set_columns(input, std::string(names));
        }
        // The whole record is compared, so the same columns in another order are refused: rows are
        // copied as they are and would stand under the wrong names.
        if (header != header_) {
            return fail(input.path + ": its columns are not those of " + inputs_.front().path);
        }
        return true;
    }

    bool set_columns(const Input& input, const std::string& names) {
        std::string unknown;
        std::optional<ReportColumns> columns = parse_report_columns(names, unknown);
        if (!columns) {
            return fail(input.path + ": not a report of pdrlint (no column " + unknown + ")");
        }
        columns_ = std::move(*columns);
        places_ = places_of(columns_);
        if (!places_) {
            return fail(input.path + ": --merge needs the path, verdict and submission columns");
        }
        return true;
    }

    // "row 12": the row being read, for what is said of it.
    static std::string row_name(const Input& input) {
        return "row " + std::to_string(input.rows + 1);
    }

    // The input's next row, checked against the one before; false when the merge must stop.
    bool advance(Input& input) {
        for (;;) {
            // Loops only past incomplete rows; any other outcome returns. At the end of the input,
            // done keeps it out of the heap.
            const Got got = input.reader->next(!json_, input.record);
            if (got == Got::end) {
                input.done = true;
                return true;
            }
            if (got == Got::failed) {
                return fail(input.path + ": cannot be read");
            }
            if (got == Got::truncated) {
                return fail(input.path + ": truncated: " + row_name(input) + " does not end");
            }
            if (!cells_of(input)) {
                return false;
            }
            ++input.rows;
            if (!read_facts(input.cells, *places_, input.facts)) {
                return fail(input.path + ": row " + std::to_string(input.rows) +
                            " has no verdict pdrlint gives");
            }
            // Each report's incomplete row is taken out and its count added up: reports that name
            // 12 and 5 unchecked submissions give one last row with 17. It is skipped before the
            // order check and does not become last.
            if (input.facts.verdict == RowVerdict::incomplete) {
                stopped_early_ = true;
                not_checked_ += not_checked_in(input.facts.reason);
                continue;
            }
            // The merge is in order only if each input is. Equal submissions pass, since one
            // submission may have several rows; "b" followed by "a" stops the merge.
            if (input.rows > 1 && in_walk_order(input.facts.submission, input.last, separators_)) {
                return fail(input.path + ": not sorted: row " + std::to_string(input.rows) +
                            " comes before the row above it in path order (reports of runs "
                            "with --no-sort cannot be merged)");
            }
            // A copy, because count swaps the strings of facts away before the next row is checked
            // against this one.
            input.last = input.facts.submission;
            return true;
        }
    }

    // The cells of the input's record into its cells; false when they cannot be read.
    bool cells_of(Input& input) {
        const std::string& record = input.record;
        if (!json_) {
            // The record still has its CR LF, which is cut off here; next gives no CSV record
            // without it. The cell count must match, since places_ indexes the cells without a
            // check.
            if (!csv_cells_into(std::string_view(record).substr(0, record.size() - 2),
                                input.cells) ||
                input.cells.size() != columns_.size()) {
                return fail(input.path + ": " + row_name(input) +
                            " does not have the header's columns");
            }
            for (std::string& cell : input.cells) {
                if (!cell.empty() && cell.front() == '\'') {
                    cell = csv_value(std::move(cell));
                }
            }
            return true;
        }
        // Parsing without exceptions gives a discarded value for a broken line, which is no object
        // and so gets the same message. The ordered type keeps the keys as they stand in the line,
        // which the comparison of names needs.
        const nlohmann::ordered_json object = nlohmann::ordered_json::parse(record, nullptr, false);
        if (!object.is_object()) {
            return fail(input.path + ": " + row_name(input) + " is not a JSON object");
        }
        std::string names;
        input.cells.clear();
        for (const auto& item : object.items()) {
            // The keys are joined as in a CSV header, so set_columns can parse both formats.
            // Values become plain text: a string without its quotes, null as an empty cell, the
            // number 12 as "12".
            names += (names.empty() ? "" : ",") + item.key();
            const auto& value = item.value();
            input.cells.push_back(value.is_string() ? value.get<std::string>()
                                  : value.is_null() ? std::string()
                                                    : value.dump());
        }
        // JSON has no header, so the first row read of the first input with rows sets the columns
        // for all later rows of every input.
        if (!places_) {
            names_ = names;
            return set_columns(input, names);
        }
        if (names != names_) {
            return fail(input.path + ": " + row_name(input) + " has other columns than " +
                        inputs_.front().path + "'s first");
        }
        return true;
    }

    // Whether input `left`'s row comes after input `right`'s; the earlier input first on a tie.
    bool comes_after(std::size_t left, std::size_t right) const {
        const std::string& a = inputs_[left].facts.submission;
        const std::string& b = inputs_[right].facts.submission;
        // On a tie the higher index comes after. With the same submission in inputs 0 and 2, input
        // 0 is put back and picked again until its rows of it are used up, then input 2 follows,
        // so the group stays in one piece.
        return in_walk_order(b, a, separators_) || (a == b && right < left);
    }

    // The inputs with a row left, in a heap whose top comes first.
    void start_heap() {
        for (std::size_t index = 0; index < inputs_.size(); ++index) {
            if (!inputs_[index].done) {
                heap_.push_back(index);
            }
        }
        // The standard heap keeps its greatest element on top. As after_ calls the later row the
        // greater one turned round, the top is the input whose row comes first.
        std::make_heap(heap_.begin(), heap_.end(), after_);
    }

    std::optional<std::size_t> least() {
        if (heap_.empty()) {
            return std::nullopt;
        }
        // pop_heap only moves the top to the back; it must still be taken off there. The caller
        // then owns the index until put_back.
        std::pop_heap(heap_.begin(), heap_.end(), after_);
        const std::size_t next = heap_.back();
        heap_.pop_back();
        return next;
    }

    void put_back(std::size_t input) {
        if (!inputs_[input].done) {
            heap_.push_back(input);
            std::push_heap(heap_.begin(), heap_.end(), after_);
        }
    }

    // The rows of one submission are counted together, as the run counts them; the row's
    // strings are swapped in, so the input reads its next one into those of an earlier row.
    void count(ReportRow& facts) {
        // Comparing with the group's first row is enough, since equal submissions arrive one after
        // another.
        if (group_size_ > 0 && facts.submission != group_.front().submission) {
            count_group();
        }
        if (group_size_ == group_.size()) {
            group_.emplace_back();
        }
        // group_ keeps its rows when a group closes and only group_size_ goes back to 0, so it
        // grows to the largest group and no further. The caller's facts hold an old row after this
        // and must be read anew before use.
        std::swap(group_[group_size_++], facts);
    }

    void count_group() {
        if (group_size_ == 0) {
            return;
        }
        // Only the first group_size_ rows belong to this submission; those behind them are left
        // from larger groups and must not be counted.
        const std::span<const ReportRow> rows(group_.data(), group_size_);
        for (const ReportRow& row : rows) {
            any_failing_ = any_failing_ || is_failing(row.verdict);
        }
        tally_.count_submission(rows);
        count_kind(rows, tally_);
        group_size_ = 0;
    }

    bool to_stdout() const { return settings_.report == kReportToStandardOutput; }

    bool start_output() {
        // Where all the inputs were empty there is no header, and the merged report is empty too.
        if (!json_ && !header_.empty()) {
            out_ = header_;
        }
        if (to_stdout()) {
            return true;
        }
        OpenedReplacement opened = system_.start_new_file(settings_.report);
        if (!opened.replacement) {
            return fail(settings_.report + ": cannot be written (" + opened.status.reason() + ")");
        }
        output_ = std::move(opened.replacement);
        return true;
    }

    bool flush() {
        // Without output_ the report goes to standard output, where what was written stays even if
        // the merge fails later. A new file gets its name only in finish_output.
        const IoStatus status = output_ ? output_->append(out_) : system_.write_stdout(out_);
        out_.clear();
        if (!status.ok()) {
            return fail(settings_.report + ": was not written (" + status.reason() + ")");
        }
        return true;
    }

    bool finish_output() {
        if (!flush()) {
            return false;
        }
        if (!output_) {
            return true;
        }
        IoStatus status = IoStatus::success();
        // Each step runs only if those before it worked: the data is synced, then the file
        // committed, then its folder synced. A failed sync therefore leaves the file uncommitted.
        for (const auto step :
             {&Replacement::sync, &Replacement::commit, &Replacement::sync_folder}) {
            if (status.ok()) {
                status = ((*output_).*step)();
            }
        }
        output_.reset();
        return status.ok() ||
               fail(settings_.report + ": was not written (" + status.reason() + ")");
    }

    void say_summary() {
        // The time runs from the making of the Merge, so it includes opening the inputs:
        // 1,500,000,000 ns give 1.5 seconds.
        const double seconds = static_cast<double>((system_.monotonic_time() - started_).count()) /
                               kNanosecondsPerSecond;
        std::string text;
        if (settings_.format == Format::json) {
            append_json_run_summary(text, tally_, seconds);
        } else {
            text = summary_line(tally_, seconds) + "\n";
        }
        if (!settings_.findings_only) {
            // With the report on standard output, the summary goes to standard error so that it
            // does not end up among the rows.
            to_stdout() ? system_.write_stderr(text) : system_.write_stdout(text);
        }
    }

    System& system_;
    const Settings& settings_;
    std::string_view separators_;
    std::chrono::nanoseconds started_;
    std::vector<Input> inputs_;
    bool json_ = false;
    std::string header_;  // a CSV report's first record, line end included
    std::string names_;   // a JSON report's keys, in order
    ReportColumns columns_;
    std::optional<ColumnPlaces> places_;
    std::unique_ptr<Replacement> output_;
    std::string out_;
    std::vector<ReportRow> group_;  // the rows of the submission being counted, and spares
    std::size_t group_size_ = 0;
    std::vector<std::size_t> heap_;
    // The heap's order, as the standard heap functions take it.
    struct After {
        const Merge* merge;
        bool operator()(std::size_t left, std::size_t right) const {
            return merge->comes_after(left, right);
        }
    };
    // Points back at this Merge, so the object must stay where it was made: in a copied or moved
    // one it would still compare the inputs of the old.
    After after_{this};
    Tally tally_;
    bool any_failing_ = false;
    bool stopped_early_ = false;
    std::uint64_t not_checked_ = 0;
};

}  // namespace

// Whether left comes strictly before right when a separator sorts before every other byte, so a
// folder's contents stay together. "a/b" comes before "a-b" where "/" is a separator, though "-"
// is the smaller byte: at index 1 the ranks are -1 and 45. A path comes before the longer ones
// that begin with it, and equal paths give false both ways, as the heap's order needs.
bool in_walk_order(std::string_view left, std::string_view right, std::string_view separators) {
    // The first byte where they differ, eight bytes at a time.
    const std::size_t common = std::min(left.size(), right.size());
    std::size_t at = 0;
    // A block is read only where both strings have eight bytes left. If they first differ at byte
    // 10, the first block is equal, the second stops the loop at 8, and the byte loop below goes
    // on to 10. It also handles a tail of fewer than eight bytes.
    for (std::uint64_t a = 0, b = 0; at + sizeof a <= common; at += sizeof a) {
        std::memcpy(&a, left.data() + at, sizeof a);
        std::memcpy(&b, right.data() + at, sizeof b);
        if (a != b) {
            break;
        }
    }
    while (at < common && left[at] == right[at]) {
        ++at;
    }
    if (at == right.size()) {
        return false;  // equal, or `right` is a prefix of `left`
    }
    if (at == left.size()) {
        return true;
    }
    const auto left_at = left.begin() + static_cast<std::ptrdiff_t>(at);
    const auto right_at = right.begin() + static_cast<std::ptrdiff_t>(at);
    // Going through unsigned char puts bytes from 0x80 up after ASCII whether or not char is
    // signed; otherwise they could rank below the separators.
    const auto rank = [separators](char c) {
        return separators.find(c) != std::string_view::npos
                   ? -1
                   : static_cast<int>(static_cast<unsigned char>(c));
    };
    return rank(*left_at) < rank(*right_at);
}

int run_merge(System& system, const Settings& settings) {
    return Merge(system, settings).run();
}

}  // namespace pdrchk::lint
