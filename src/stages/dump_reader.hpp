// The dump reader: the cursor, the label search, the line-field and slice reads, and the two
// stages that turn dump.txt into the molecule list and the type charges.
#pragma once

#include "fields/line_fields.hpp"
#include "fields/slice_fields.hpp"
#include "stages/molecule_list.hpp"
#include "stages/type_charges.hpp"
#include "text/cursor.hpp"
#include "text/label_search.hpp"
