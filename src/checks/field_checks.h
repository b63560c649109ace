// The check of each field: a pure function of the field's view. It reports what it finds, the
// last line it takes into the field and the amounts for the two running totals.
#pragma once

#include "checks/field_table.h"

namespace pdrchk {

// Values on the title line (single_line_checks.cpp).
FieldResult program_name_check(const FieldView& field);
FieldResult version_check(const FieldView& field);
FieldResult optional_value_check(const FieldView& field);
FieldResult software_type_check(const FieldView& field);
FieldResult disk_number_check(const FieldView& field);
FieldResult category_check(const FieldView& field);
FieldResult one_line_description_check(const FieldView& field);
FieldResult keywords_check(const FieldView& field);
FieldResult author_name_check(const FieldView& field);
FieldResult bbs_name_check(const FieldView& field);
FieldResult last_update_check(const FieldView& field);
FieldResult verification_remark_check(const FieldView& field);

// Values that run on below the title line (block_checks.cpp).
FieldResult hardware_requirements_check(const FieldView& field);
FieldResult software_requirements_check(const FieldView& field);
FieldResult two_line_description_check(const FieldView& field);
FieldResult long_description_check(const FieldView& field);
FieldResult installation_instructions_check(const FieldView& field);
FieldResult startup_instructions_check(const FieldView& field);
FieldResult company_name_check(const FieldView& field);
FieldResult address_check(const FieldView& field);
FieldResult distribution_check(const FieldView& field);
FieldResult asp_remarks_check(const FieldView& field);
FieldResult special_comments_check(const FieldView& field);
FieldResult vendor_remarks_check(const FieldView& field);

// The list of files on the disk (file_list_check.cpp).
FieldResult file_list_check(const FieldView& field);

}  // namespace pdrchk
