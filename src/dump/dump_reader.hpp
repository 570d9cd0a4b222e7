// The dump reader: the cursor, the label search, the field reader and the two stages that
// turn dump.txt into the molecule list and the type charges.
#pragma once

#include "dump/cursor.hpp"
#include "dump/field_reader.hpp"
#include "dump/label_search.hpp"
#include "dump/molecule_list.hpp"
#include "dump/type_charges.hpp"
