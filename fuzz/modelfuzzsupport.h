#pragma once
// What the fuzz targets of the search and the watch list share: the site, country and currency
// tables an answer is read against, a result grid that checks what is written into it, and a
// count of the runtime errors reported.
#include "model/ResultModel.h"

#include <QString>

namespace fuzz {

// Fills the tables once (those of the model's tests: euro and US dollar, Germany and the USA)
// and installs a runtime-error handler that only counts.
void initModel();

// Runtime errors reported since the last call.
int takeRuntimeErrors();

// Every cell of every row rendered, so that a value no cell can show is found; then every row
// is checked to hold an article number, each number once.
void checkGrid(const ResultModel& grid);

} // namespace fuzz
