// pdrlint --merge REPORT... --report=OUT: the reports of the shards of one intake, each in path
// order, merged into the one report a single run over the whole intake writes, with its summary
// counted again from the rows. Each report is read a record at a time and the merge holds one
// record of each, so its memory grows with the shards and their longest rows, never with the
// rows in all. The merged report appears under its name whole, or not at all.
#pragma once

#include <string_view>

#include "intake/settings.h"

namespace pdrchk {
class System;
}  // namespace pdrchk

namespace pdrchk::lint {

// Whether submission `left` comes before `right` in the order of the walk: folder by folder,
// names compared bytewise, so a separator ranks below every other byte.
bool in_walk_order(std::string_view left, std::string_view right, std::string_view separators);

// The reports are settings.paths, the merged report settings.report. Exit statuses as a run's.
int run_merge(System& system, const Settings& settings);

}  // namespace pdrchk::lint
