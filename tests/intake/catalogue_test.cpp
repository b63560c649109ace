// The report's catalogue columns: the fields as the check found them, chosen and ordered by
// --report-columns, empty past the first error, bytes kept in CSV and replaced in JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/report.h"
#include "pdrlint/program.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"

namespace pdrchk::testing {
namespace {

// One passing submission whose catalogue fields are all set, one that fails at its category,
// and one whose author's name is not UTF-8.
void fill_catalogue(FakeSystem& system) {
    for (const char* folder : {"IN", "IN\\A", "IN\\B", "IN\\C"}) {
        system.directories.insert(folder);
    }
    // The program's name runs over two lines, and the company starts with "=", which a spreadsheet
    // would take for a formula.
    system.files["IN\\A\\README.PDR"] = Description()
                                            .set(1, {":PROGRAM NAME: Disk Sorter,", "Deluxe"})
                                            .set(2, {":VERSION: 2.1"})
                                            .set(5, {":REGISTRATION FEE(S): $15"})
                                            .set(17, {":KEYWORDS: disk, sort"})
                                            .set(20, {":AUTHOR COMPANY NAME: =Acme"})
                                            .bytes();
    system.files["IN\\B\\README.PDR"] = Description().set(9, {":CATEGORY:"}).bytes();
    // E9 is "é" in Latin-1, but alone it is not valid UTF-8.
    system.files["IN\\C\\README.PDR"] = Description().set(19, {":AUTHOR NAME: Jos\xE9"}).bytes();
    for (const char* folder : {"IN\\A", "IN\\B", "IN\\C"}) {
        system.files[std::string(folder) + "\\TESTPROG.EXE"] = "";
    }
}

TEST(Catalogue, ColumnsAreTheFieldsAsCheckedInTheOrderAsked) {
    FakeSystem system;
    fill_catalogue(system);
    const ReportRun ran = run_with_report(
        system, {"-r", "IN", "--report=R.CSV", "--report-columns",
                 "program_name,version,fee,keywords,company,category,author_name,path"});
    // The empty category in B is an error, so the run ends with 1 while A and C pass.
    EXPECT_EQ(ran.status, 1);
    // Values with a comma are quoted, the two lines of the name are joined by a space, and "=Acme"
    // gets an apostrophe in front so that a spreadsheet reads it as text. B has its name, version
    // and fee, then four empty fields; its path is filled because it does not come from the
    // description.
    EXPECT_EQ(ran.report,
              "program_name,version,fee,keywords,company,category,author_name,path\r\n"
              "\"Disk Sorter, Deluxe\",2.1,$15,\"disk, sort\",'=Acme,Utilities,A. "
              "Writer,IN\\A\\README.PDR\r\n"
              // Past the error at its category, nothing of B is taken.
              "TESTPROG,1.0,None,,,,,IN\\B\\README.PDR\r\n"
              "TESTPROG,1.0,None,test,,Utilities,Jos\xE9,IN\\C\\README.PDR\r\n");
}

TEST(Catalogue, AllIsEveryColumnAndJsonReplacesWhatIsNotUtf8) {
    FakeSystem system;
    fill_catalogue(system);
    // The format option decides here, although the report's name ends in .CSV.
    const ReportRun ran = run_with_report(
        system, {"-r", "IN", "--report=R.CSV", "--report-format=json", "--report-columns=all"});
    const std::string& report = ran.report;
    // The records hold no nested objects, so the last "{" opens the last record, which is C's in
    // path order.
    const std::string last = report.substr(report.rfind('{'));
    // The single byte E9 becomes EF BF BD, the UTF-8 form of the replacement character U+FFFD. A
    // field without a value is null, and catalogue values such as part are strings even when they
    // look like numbers, unlike the counts of errors and warnings.
    EXPECT_EQ(last,
              "{\"path\":\"IN\\\\C\\\\README.PDR\",\"verdict\":\"pass\",\"verification_id\":null,"
              "\"errors\":0,\"warnings\":1,\"first_error_code\":null,\"first_error_line\":null,"
              "\"reason\":null,\"submission\":\"IN\\\\C\",\"program_name\":\"TESTPROG\","
              "\"version\":\"1.0\",\"type\":\"S\",\"fee\":\"None\",\"part\":\"1\",\"total_parts\":"
              "\"1\",\"category\":\"Utilities\",\"one_line_description\":\"A test program\","
              "\"keywords\":\"test\",\"author_name\":\"Jos\xEF\xBF\xBD\",\"company\":null,"
              "\"bbs_name\":\"TEST.ZIP\",\"last_update\":\"1994-01-01\"}\n");
}

TEST(Catalogue, DefaultColumnsAndByteOrderMark) {
    FakeSystem system;
    fill_catalogue(system);
    const ReportRun plain = run_with_report(system, {"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(plain.report.substr(0, plain.report.find('\n') + 1),
              "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,"
              "reason,submission\r\n");
    const ReportRun marked =
        run_with_report(system, {"-r", "IN", "--report=R.CSV", "--report-bom"});
    // The mark is three bytes at the very start; the rest must match the plain report byte for
    // byte.
    EXPECT_EQ(marked.report, "\xEF\xBB\xBF" + plain.report);
}

TEST(Catalogue, UnknownColumnsAndAMarkOnJsonAreUsageErrors) {
    FakeSystem system;
    fill_catalogue(system);
    const ReportRun unknown =
        run_with_report(system, {"-r", "IN", "--report=R.CSV", "--report-columns=path,size"});
    // Usage errors end with 2, apart from the 1 of a run that found something wrong.
    EXPECT_EQ(unknown.status, 2);
    // Only "size" is named, since "path" is a known column. The text from the first bracket on is
    // left out of the comparison.
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('(')),
              "pdrlint: --report-columns: no such column: size ");
    // No format is given, so JSON follows from the report's extension, and the mark is refused.
    const ReportRun marked =
        run_with_report(system, {"-r", "IN", "--report=R.JSON", "--report-bom"});
    EXPECT_EQ(marked.status, 2);
    EXPECT_EQ(marked.err,
              "pdrlint: --report-bom is for a CSV report\nRun pdrlint --help for the options.\n");
}

}  // namespace
}  // namespace pdrchk::testing
