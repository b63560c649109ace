// The rule of each field. A rule starts with the cursor on the field's title line, value_text
// the trimmed title line and value_length the title's length. It records what it finds, moves
// the cursor to the last line it takes into the field, feeds the accumulators, and never ends
// the run.
#pragma once

#include "run/run_state.h"

namespace pdrchk {

// Values on the title line (single_line_rules.cpp).
void program_name_rule(RunState& state);
void version_rule(RunState& state);
void optional_value_rule(RunState& state);
void software_type_rule(RunState& state);
void disk_number_rule(RunState& state);
void category_rule(RunState& state);
void one_line_description_rule(RunState& state);
void keywords_rule(RunState& state);
void author_name_rule(RunState& state);
void bbs_name_rule(RunState& state);
void last_update_rule(RunState& state);
void verification_remark_rule(RunState& state);

// Values that run on below the title line (block_rules.cpp).
void hardware_requirements_rule(RunState& state);
void software_requirements_rule(RunState& state);
void two_line_description_rule(RunState& state);
void long_description_rule(RunState& state);
void installation_instructions_rule(RunState& state);
void startup_instructions_rule(RunState& state);
void company_name_rule(RunState& state);
void address_rule(RunState& state);
void distribution_rule(RunState& state);
void asp_remarks_rule(RunState& state);
void special_comments_rule(RunState& state);
void vendor_remarks_rule(RunState& state);

// The list of files on the disk (file_list_rule.cpp).
void file_list_rule(RunState& state);

}  // namespace pdrchk
