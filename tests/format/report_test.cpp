// The report's rows in CSV and JSON lines, and the summary line.
#include "format/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pdrchk::lint {
namespace {

TEST(CsvField, QuotesWhatWouldBreakARow) {
    EXPECT_EQ(csv_field("plain/README.PDR"), "plain/README.PDR");
    EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
    // Inside a quoted field a quote is written twice, so the two quotes around hi become four,
    // plus the outer pair.
    EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    // The line break stays raw inside the quotes; it is not turned into an escape as in the text
    // output.
    EXPECT_EQ(csv_field("two\r\nlines"), "\"two\r\nlines\"");
    // Some readers trim spaces around a bare field, so a space at the edge needs quotes too.
    EXPECT_EQ(csv_field(" padded"), "\" padded\"");
    EXPECT_EQ(csv_field(""), "");
    // Bytes that are not UTF-8 stay as they are, unquoted.
    EXPECT_EQ(csv_field("caf\xE9"), "caf\xE9");
}

// Every byte that ends a record or a field needs the quotes, each alone as well as in a pair.
TEST(CsvField, QuotesEachByteThatWouldEndAFieldOrARecord) {
    const struct {
        std::string_view value;
        std::string_view written;
    } cases[] = {
        {"bare\nLF", "\"bare\nLF\""}, {"bare\rCR", "\"bare\rCR\""}, {"\n", "\"\n\""},
        {"comma,", "\"comma,\""},     {"quote\"", "\"quote\"\"\""}, {"trailing ", "\"trailing \""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
    }
}

// A spreadsheet runs a cell that begins with one of these as a formula.
TEST(CsvField, FormulaStartsAreWrittenAsText) {
    // The apostrophe goes in first and the usual quoting follows: "=1,2" becomes '=1,2 and is then
    // quoted for its comma, while "+1" needs no quotes. Only the first character counts, so "a=b"
    // is unchanged, and a value that already starts with an apostrophe gets no second one.
    const struct {
        std::string_view value;
        std::string_view written;
    } cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1,2", "\"'=1,2\""},
        {"a=b", "a=b"},
        {"'quoted", "'quoted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
    }
}

TEST(CsvRow, HoldsEveryColumnInOrder) {
    std::string out;
    append_csv_header(out);
    append_csv_row(out,
                   {"A.ZIP!X/README.PDR", RowVerdict::fail, "", 2, 1, "PDR302", 3, "", "A.ZIP"});
    // Path and submission are quoted separately, each for its own comma.
    append_csv_row(out, {"S,1", RowVerdict::stamped, "PDRV0DD6", 0, 0, "", 0, "", "S,1"});
    append_csv_row(out, {"D", RowVerdict::unreadable, "", 0, 0, "", 0, "Permission denied", "D"});
    EXPECT_EQ(out,
              "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,"
              "reason,submission\r\n"
              "A.ZIP!X/README.PDR,fail,,2,1,PDR302,3,,A.ZIP\r\n"
              "\"S,1\",stamped,PDRV0DD6,0,0,,,,\"S,1\"\r\n"
              "D,unreadable,,0,0,,,Permission denied,D\r\n");
}

TEST(JsonRow, IsOneObjectPerLineWithNullsForWhatIsUnknown) {
    std::string out;
    // The last member, the submission, is not given and is thus empty.
    append_json_row(out, {"caf\xE9", RowVerdict::stamp_fails, "", 1, 0, "PDR901", 1, ""});
    ASSERT_TRUE(out.ends_with("}\n"));
    const nlohmann::json row = nlohmann::json::parse(out);
    EXPECT_EQ(row["path"], "caf\xEF\xBF\xBD");
    // The enumerator has an underscore, the written verdict a hyphen.
    EXPECT_EQ(row["verdict"], "stamp-fails");
    EXPECT_TRUE(row["verification_id"].is_null());
    EXPECT_EQ(row["first_error_line"], 1);
    EXPECT_TRUE(row["reason"].is_null());
    // The submission comes last, after every column of before, so positions hold.
    const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(out);
    // The plain json type sorts its keys, so the order can be checked only through ordered_json,
    // which keeps that of the text.
    EXPECT_EQ(in_order.begin().key(), "path");
    std::string last;
    for (const auto& item : in_order.items()) {
        last = item.key();
    }
    EXPECT_EQ(last, "submission");
    // An empty submission stays an empty string, unlike the ID and the reason, which become null.
    EXPECT_EQ(row["submission"], "");
}

// What csv_field writes, csv_cells and csv_value read back: every value of bytes that break
// a cell, joined into rows, comes back as it was.
TEST(CsvField, CellsReadBackWhatWasWritten) {
    const std::string_view parts[] = {"a", ",",  "\"", "\r\n", "\n", " ",
                                      "=", "-1", "@",  "\xFF", "'"};
    std::vector<std::string> values{""};
    for (const std::string_view first : parts) {
        for (const std::string_view second : parts) {
            values.push_back(std::string(first) + std::string(second));
        }
    }
    for (const std::string& value : values) {
        // "'=" is the one value a cell cannot tell from "=" with its mark.
        if (value.size() > 1 && value[0] == '\'' &&
            std::string_view("=+-@").find(value[1]) != std::string_view::npos) {
            continue;
        }
        const std::string row = csv_field(value) + "," + csv_field("x") + "," + csv_field(value);
        const std::optional<std::vector<std::string>> cells = csv_cells(row);
        ASSERT_TRUE(cells.has_value()) << row;
        ASSERT_EQ(cells->size(), 3U) << row;
        EXPECT_EQ(csv_value((*cells)[0]), value) << row;
        EXPECT_EQ(csv_value((*cells)[1]), "x") << row;
        EXPECT_EQ(csv_value((*cells)[2]), value) << row;
    }
    EXPECT_FALSE(csv_cells("\"open,cell").has_value());
}

TEST(Summary, CountsWithThousandsSeparators) {
    EXPECT_EQ(with_separators(0), "0");
    EXPECT_EQ(with_separators(999), "999");
    EXPECT_EQ(with_separators(12408), "12,408");
    EXPECT_EQ(with_separators(1234567), "1,234,567");
    Tally tally;
    tally.descriptions = 12408;
    tally.archives = 11902;
    tally.pass = 10771;
    tally.stamped = 1204;
    tally.fail = 311;
    tally.unreadable = 45;
    EXPECT_EQ(summary_line(tally, 3.24),
              "12,408 descriptions in 11,902 archives: 10,771 pass, 1,204 stamped, 311 fail, 45 "
              "unreadable; 3.2 s");
    tally.folders = 2;
    tally.unreadable = 0;
    tally.submissions = 11904;
    tally.with_descriptions = 11902;
    tally.no_description = 2;
    EXPECT_EQ(summary_line(tally, 0),
              "12,408 descriptions in 11,902 archives and 2 folders: 10,771 pass, 1,204 stamped, "
              "311 fail; 11,904 submissions: 11,902 with descriptions, 2 without; 0.0 s");
}

}  // namespace
}  // namespace pdrchk::lint
