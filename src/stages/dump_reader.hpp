// The dump reader: the cursor, the label search, the field reader and the two stages that
// turn dump.txt into the molecule list and the type charges.
#pragma once

#include "text/cursor.hpp"
#include "fields/field_reader.hpp"
#include "text/label_search.hpp"
#include "stages/molecule_list.hpp"
#include "stages/type_charges.hpp"
