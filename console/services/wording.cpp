// The words both editions tell the user when a report cannot reach its device, or the window
// is too small for the screen.
#include "console/wording.h"

namespace korva::console {
namespace {

std::string window_too_small(int needed_columns, int needed_rows, int columns, int rows) {
    return "Please make this window larger: the loan calculator needs " +
           std::to_string(needed_columns) + " columns and " + std::to_string(needed_rows) +
           " rows, and it has " + std::to_string(columns) + " columns and " + std::to_string(rows) +
           " rows.";
}

constexpr std::string_view shown_here = "); the report is shown here.";

const Wording standard{
    .printer_absent = {"", "; the report is shown here."},
    .printer_not_started = {"Could not start the print job (", shown_here},
    .printer_not_collected = {"Could not collect the print job (", shown_here},
    .printer_not_kept = "could not keep it: ",
    .not_printed = {"The report was not printed (", "); here it is:"},
    .not_printed_short = {"The report was not printed: ", "."},
    .printed = "The report was sent to the printer.",
    .printing = "The report is being sent to the printer.",
    .printing_stop = " Press Esc to stop waiting.",
    .not_yet_printed = {"The report is not printed yet (", "); here it is:"},
    .not_yet_printed_again = {"The report above is not printed yet (", ")."},
    .not_yet_printed_pause = "\tNOT PRINTED YET.  PRESS RETURN TO CONTINUE",
    .print_abandoned = "the print job was abandoned and nothing was printed",
    .print_ended_unsure =
        "lp was ended with the program after it had the whole report, which "
        "may or may not be printed",
    .not_printed_again = {"The report above was not printed (", ")."},
    .not_printed_again_short = {"Not printed: ", "."},
    .not_printed_pause = "\tNOT PRINTED.  PRESS RETURN TO CONTINUE",
    .not_read_back = {"(The report could not be read back: ", ".)"},
    .printed_later = "The report left to the printer has been printed.",
    .not_printed_later = {"The report left to the printer was not printed (", ")."},
    .printed_later_at_exit = "the report left to lp has been printed",
    .not_printed_later_at_exit = {"the report left to lp was not printed (", ")"},
    .still_printing_at_exit = "lp is still at work on the report left to it, which may yet print",
    .file_not_created = {"Could not create ", " (", shown_here},
    .file_not_written = {"Could not write ", " (", "); the rest is shown here."},
    .file_not_written_at_all = {"Could not write ", " (", shown_here},
    .file_cut_short = {"", " holds only ", " bytes (", "); the rest is shown here."},
    .file_not_a_file = {"", " is ", ", not a disk file; the report is shown here."},
    .file_in_use = {"", " is in use by another program", "; the report is shown here."},
    .file_not_finished = {"Could not finish ", " (", "); the file may be incomplete."},
    .writing_report = "Writing the report: ",
    .writing_report_of = " of ",
    .writing_report_rows = " rows",
    .report_is_in = {"The report is in ", " (", " bytes)."},
    .file_kept_part = {"", " holds only the first ", " bytes of the report."},
    .file_abandoned = " holds only part of the report: the program was ended while writing it",
    .file_left_as_it_was = " was left as it was: the program was ended before the report went in",
    .nothing_kept = "There was no room to keep this report to be read back; Enter goes on.",
    .window_too_small = window_too_small,
};

}  // namespace

const Wording& standard_wording() {
    return standard;
}

}  // namespace korva::console
