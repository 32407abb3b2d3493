#pragma once
// The reminder check of the main window's 10-second timer: a reminder window for every
// watched article that ends within the lead time, asking once before more than nine are
// open; each reminder fires once (its flag is cleared, window or not).
//
// The main window connects: Timer_Reminder timeout (10000 ms) -> s_CheckReminder(grid model).
class ResultModel;

// grid: the result grid's model, whose rows lose their reminder with the watch list (may be
// null). A check that is still running (its question open) is not entered again.
void s_CheckReminder(ResultModel* grid);
