// The words both editions tell the user when a report cannot reach its device, or the window
// is too small for the screen.
#include "console/wording.h"

namespace korva::console {
namespace {

// Stored as the last entry of the table below, so a caller reaches it through the Wording it was
// given. The size needed comes before the size at hand, each as columns then rows; all four are
// ints, so a swapped pair would still compile.
std::string window_too_small(int needed_columns, int needed_rows, int columns, int rows) {
    return "Please make this window larger: the loan calculator needs " +
           std::to_string(needed_columns) + " columns and " + std::to_string(needed_rows) +
           " rows, and it has " + std::to_string(columns) + " columns and " + std::to_string(rows) +
           " rows. Keys typed until then are not kept.";
}

// Closes a bracket that the piece before it opened, so it fits only messages whose preceding text
// ends in " (" or follows such a piece; printer_absent has no bracket and spells out its own
// ending.
constexpr std::string_view shown_here = "); the report is shown here.";

// Messages with values in them are kept as the pieces around those values, in order, so spaces and
// brackets at the edges of a piece are part of the sentence. An empty first piece leaves the
// message to open with a value. Designated initializers must follow the order in which Wording
// declares its members.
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
    .file_not_finished = {"Could not finish ", " (",
                          "); it is as it was, and the report is shown here."},
    .report_gone = " is gone: another program removed or replaced it.",
    .writing_report = "Writing the report: ",
    .writing_report_of = " of ",
    .writing_report_rows = " rows",
    .report_is_in = {"The report is in ", " (", " bytes)."},
    .file_not_replaced = {"The report is not in ", ", which is as it was.", ""},
    .file_kept_part = {"", " holds only the first ", " bytes of the report."},
    .file_abandoned = " holds only part of the report: the program was ended while writing it",
    .file_left_as_it_was = " was left as it was: the program was ended before the report went in",
    .nothing_kept = {"Nothing of this report can be read back (", "); Enter goes on."},
    .kept_part = {"Kept to read back: lines 1-", " (", "); Enter goes on."},
    .read_back_hint = "PgUp or b reads the report back",
    .window_too_small = window_too_small,
};

}  // namespace

// Copies the decimal digits from the left and puts a comma wherever the digits still to come are a
// multiple of three: 1234567 gives 1,234,567, and 0 stays 0.
std::string grouped(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Without the test for i != 0, a number of three or six digits would begin with a comma:
        // 123 would become ,123.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

const Wording& standard_wording() {
    return standard;
}

// Breaks a line at blanks into rows of at most `width` bytes. The rows are views into the caller's
// text, which must outlive them. An empty line gives no rows at all, and `width` must be at least
// 1 for the loop to advance.
std::vector<std::string_view> rows_of(std::string_view line, std::size_t width) {
    std::vector<std::string_view> rows;
    while (!line.empty()) {
        std::size_t cut = line.size();
        std::size_t next = cut;
        if (line.size() > width) {
            // The search starts at index `width`, one past the row, so a word that exactly fills
            // the row stays whole: "hello world" at width 5 gives "hello" and "world".
            const std::size_t blank = line.rfind(' ', width);
            // A blank at index 0 is no use as a break, as it would give an empty row; then, as for
            // a word too long for the row, the cut falls at `width`.
            cut = blank != std::string_view::npos && blank > 0 ? blank : width;
            // Only the blank at the break is dropped; further blanks beside it stay in the rows.
            next = blank != std::string_view::npos && blank > 0 ? blank + 1 : width;
        }
        rows.push_back(line.substr(0, cut));
        line.remove_prefix(next);
    }
    return rows;
}

}  // namespace korva::console
