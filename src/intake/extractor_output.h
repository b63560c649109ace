// What the external extractors print, read back: 7-Zip's technical listing (`7zz l -slt`),
// nomarch's listing (`nomarch -lU`) and the line of their errors that says what went wrong.
// Pure: the tests feed it any text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::lint {

struct ListedEntry {
    std::string name;  // its path in the archive, '/' between folders
    bool folder = false;
    bool encrypted = false;
};

// The entries after the listing's "----------" line, one block of "Key = Value" lines each.
std::vector<ListedEntry> parse_7zz_listing(std::string_view output);
// One entry a line: the name, padded with spaces, then a tab and its size and date.
std::vector<ListedEntry> parse_nomarch_listing(std::string_view output);
// What an extractor's standard error says went wrong, in a line, without the name it was given
// the archive by; empty when it says nothing. With `listed_only`, only what 7-Zip lists under
// "ERRORS:".
std::string extractor_complaint(std::string_view errors, bool listed_only = false);
// What 7-Zip's listing says under "ERRORS:" of the archive, before its entries.
std::string listing_complaint(std::string_view output);

}  // namespace pdrchk::lint
