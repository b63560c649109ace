// Start-up: the version test, the program's own name, and which README.PDR is read.
#include "pdrchk/start_up.h"

#include <gtest/gtest.h>

#include "support/fake_system.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

struct Started {
    // Filled by start_up through its reference parameter; the tests read it when no ending is
    // expected.
    std::string description_path;
    // Empty when start-up lets the run go on.
    std::optional<Ending> ending;
    // The ending's lines; a marker line when the run would have gone on.
    std::vector<std::string> ending_lines() const {
        // Returning a marker keeps a comparison from reading an empty optional, and a failed test
        // then shows what happened.
        return ending ? ending->lines : std::vector<std::string>{"(no ending)"};
    }
};

// Taking the system by reference lets a test change one fake between several starts.
Started start(FakeSystem& system) {
    Started started;
    started.ending = start_up(system, started.description_path);
    return started;
}

TEST(StartUp, RefusesSystemsBeforeVersionTwo) {
    FakeSystem system;
    // An empty file is enough, because start-up looks for the description without judging its
    // contents.
    system.files["README.PDR"] = "";
    system.version = 199;
    EXPECT_EQ(start(system).ending_lines(), Lines{"PDRCHK Requires DOS version 2.x and above"});
    system.version = 200;
    EXPECT_FALSE(start(system).ending.has_value());
}

TEST(StartUp, OwnNameMustContainPdrchkExeInAnyCase) {
    FakeSystem system;
    system.files["README.PDR"] = "";
    // The name is matched in any case and anywhere in the path. In the last row only a folder
    // bears it, and the program is still accepted.
    for (const char* accepted :
         {"C:\\TOOLS\\pdrchk.exe", "C:\\TOOLS\\MYPDRCHK.EXE", "C:\\PDRCHK.EXE\\OTHER.COM"}) {
        system.reported_own_path = accepted;
        EXPECT_FALSE(start(system).ending.has_value()) << accepted;
    }
    // An empty path, from a system that cannot tell the name, is refused like a wrong name.
    for (const char* refused : {"C:\\TOOLS\\PDRCHK.COM", "C:\\TOOLS\\CHECK.EXE", ""}) {
        system.reported_own_path = refused;
        const Started started = start(system);
        ASSERT_TRUE(started.ending.has_value()) << refused;
        EXPECT_EQ(started.ending_lines(), Lines{"PDRCHK must have the file name PDRCHK.EXE"});
    }
}

TEST(StartUp, CurrentFolderWinsWithTheBareName) {
    FakeSystem system;
    // Both places hold a file. The result is the bare name without a folder, which is also how
    // messages then print it.
    system.files["README.PDR"] = "here";
    system.files["C:\\TOOLS\\README.PDR"] = "there";
    EXPECT_EQ(start(system).description_path, "README.PDR");
}

TEST(StartUp, FallsBackToTheFolderOfTheExecutableCaseKept) {
    FakeSystem system;
    // Only the file name is replaced: the folder keeps its mixed case, and README.PDR is added in
    // capitals.
    system.reported_own_path = "C:\\Tools\\MyPdrchk.exe";
    system.files["C:\\Tools\\README.PDR"] = "there";
    EXPECT_EQ(start(system).description_path, "C:\\Tools\\README.PDR");
}

TEST(StartUp, WhereCaseIsIgnoredTheFolderIsUpperCased) {
    FakeSystem system;
    system.ignore_case = true;
    system.reported_own_path = "c:\\tools\\pdrchk.exe";
    system.files["C:\\TOOLS\\README.PDR"] = "there";
    EXPECT_EQ(start(system).description_path, "C:\\TOOLS\\README.PDR");
}

TEST(StartUp, LongOwnPathIsKeptWhole) {
    FakeSystem system;
    system.separators = "/";
    // The folder is 202 characters long and the program name adds 10, so a path of 212 characters
    // must come through uncut.
    const std::string dir = "/" + std::string(200, 'd') + "/";
    system.reported_own_path = dir + "pdrchk.exe";
    system.files[dir + "README.PDR"] = "there";
    EXPECT_EQ(start(system).description_path, dir + "README.PDR");
}

TEST(StartUp, DirectoryIsNotADescription) {
    FakeSystem system;
    system.directories.insert("README.PDR");
    EXPECT_EQ(start(system).ending_lines(), Lines{"PDRCHK did NOT find the README.PDR file"});
}

TEST(StartUp, NameInOtherCaseIsFoundWhenUnique) {
    FakeSystem system;
    system.files["readme.pdr"] = "";
    EXPECT_EQ(start(system).description_path, "readme.pdr");

    system.files["C:\\TOOLS\\Readme.Pdr"] = "";
    // The current folder would win while it holds a match. Once that is erased, the folder of the
    // executable is searched for other spellings in the same way.
    system.files.erase("readme.pdr");
    EXPECT_EQ(start(system).description_path, "C:\\TOOLS\\Readme.Pdr");
}

TEST(StartUp, ExactNameWinsOverOtherCases) {
    FakeSystem system;
    system.files["readme.pdr"] = "";
    system.files["README.PDR"] = "";
    EXPECT_EQ(start(system).description_path, "README.PDR");
}

TEST(StartUp, TwoNamesInOtherCasesAreNoDescription) {
    FakeSystem system;
    system.files["readme.pdr"] = "";
    // With two candidates and no exact name there is no rule to prefer one, so the run ends as if
    // neither existed.
    system.files["Readme.pdr"] = "";
    EXPECT_EQ(start(system).ending_lines(), Lines{"PDRCHK did NOT find the README.PDR file"});
    // A directory in the other case does not count against a single file.
    system.files.erase("Readme.pdr");
    system.directories.insert("ReadMe.PDR");
    EXPECT_EQ(start(system).description_path, "readme.pdr");
}

TEST(StartUp, FolderIsListedOnlyUntilASecondMatch) {
    FakeSystem system;
    // Capitals sort before small letters, so both matches come ahead of the 1000 other names. The
    // listing must stop at the second match, which already settles that the name is not unique;
    // hence 2 names visited.
    system.files["README.Pdr"] = "";  // the fake lists names in their sorted order
    system.files["ReadMe.PDR"] = "";
    for (int i = 0; i < 1000; ++i) {
        system.files["name" + std::to_string(i)] = "";
    }
    EXPECT_EQ(start(system).ending_lines(), Lines{"PDRCHK did NOT find the README.PDR file"});
    EXPECT_EQ(system.names_visited, 2);
}

TEST(DirectoryOf, IsEverythingUpToTheLastSeparator) {
    EXPECT_EQ(directory_of("C:\\TOOLS\\PDRCHK.EXE", "\\"), "C:\\TOOLS\\");
    EXPECT_EQ(directory_of("/usr/bin/pdrchk.exe", "/"), "/usr/bin/");
    // Without a separator the folder is empty, so putting it in front of a file name leaves that
    // name bare.
    EXPECT_EQ(directory_of("PDRCHK.EXE", "/"), "");
}

}  // namespace
}  // namespace pdrchk::testing
