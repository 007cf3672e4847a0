#pragma once
// Reading the simple filter texts of tables: "Column=Value" conditions
// joined by "and" (any letter case). Values are integers, reals, or texts
// in single quotes with inner quotes doubled.

#include <vector>

#include "data/FieldTypes.h"

struct TFilterCondition {
  UnicodeString Column;
  TFieldValue Value;
};

// Raises EDatabaseError naming the filter when it cannot be read.
std::vector<TFilterCondition> ParseFilterText(const UnicodeString& filter);
