// What the console says to the user on the program's behalf, in the program's words. The code
// that meets the outside world (the devices, the terminal) says only what failed and why; the
// sentences around that, and the pause after a report that did not print, are the program's,
// kept here as data the program hands to its Console and its Terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::console {

struct Wording {
    // A one-row message: before, the device's reason, after.
    struct Message {
        std::string_view before;
        std::string_view after;
    };
    // The same about a disk file, whose (shortened) name follows `before`.
    struct FileMessage {
        std::string_view before;
        std::string_view after_name;
        std::string_view after;
    };

    // The printer: not there at all, not able to start a job, failing while the report is
    // collected (the report so far is shown), and refusing it at the end (the whole report is
    // shown, then the pause).
    Message printer_absent;
    Message printer_not_started;
    Message printer_not_collected;
    std::string_view printer_not_kept;  // put before the reason when the last part was not kept
    Message not_printed;
    Message not_printed_short;       // for a reason the usual frame would cut
    std::string_view printed;        // the job the spooler took, on the next screen's bottom row
    std::string_view printing;       // on the bottom row while the spooler takes its time
    std::string_view printing_stop;  // after `printing`, once Esc can stop the wait
    // The user stopped waiting for the spooler, which was left to finish: the whole report is
    // shown, then the pause.
    Message not_yet_printed;
    Message not_yet_printed_again;
    std::string_view not_yet_printed_pause;
    std::string_view print_abandoned;     // said on the way out, when lp was ended with the program
    std::string_view print_ended_unsure;  // the same, lp having had the whole job
    // Under the report that did not print, beside its pause: the reason again.
    Message not_printed_again;
    Message not_printed_again_short;
    std::string_view not_printed_pause;
    Message not_read_back;  // the collected report could not be read back for the screen
    // A spooler left to finish that has ended since: on the bottom row of the next screen, or,
    // not told there before the program ended, on the way out; and one still at work then.
    std::string_view printed_later;
    Message not_printed_later;
    std::string_view printed_later_at_exit;
    Message not_printed_later_at_exit;
    std::string_view still_printing_at_exit;

    // A disk file that could not be created, written (the rest is shown) or finished.
    FileMessage file_not_created;
    FileMessage file_not_written;
    FileMessage file_not_written_at_all;  // nothing reached the file: the whole report is shown
    // The same when the file holds a part of the report: name, then the bytes it holds, then
    // the reason.
    struct CutMessage {
        std::string_view before;
        std::string_view after_name;
        std::string_view after_bytes;
        std::string_view after;
    };
    CutMessage file_cut_short;
    FileMessage file_not_a_file;    // the name is a pipe or a device: the reason says which
    FileMessage file_in_use;        // another program is writing its report there
    FileMessage file_not_finished;  // the file is as it was, and the report is shown
    // After the name, on the next screen, when a file the report went to whole was removed or
    // replaced by another program before that screen came (at the pause after the report).
    std::string_view report_gone;
    // How far a long report to a printer or a file has come: "Writing the report: 123,456 of
    // 999,999 rows" (" of " and the rows due only when the report said how many).
    std::string_view writing_report;
    std::string_view writing_report_of;
    std::string_view writing_report_rows;
    // Where a report written whole to a file is, on the next screen's bottom row: its place (a
    // full path), then its size in bytes.
    FileMessage report_is_in;
    // On the next screen's bottom row after a file that failed during its report and holds
    // none of it.
    FileMessage file_not_replaced;
    // The same for a file that holds part of it: name, then the bytes it holds.
    FileMessage file_kept_part;
    // Said on the way out, after the name, when the program was ended while writing the file.
    std::string_view file_abandoned;
    // The same when nothing of the report had gone in: the file is as it was before.
    std::string_view file_left_as_it_was;

    // On the bottom row at a report's pause, when none of the report could be kept to be read
    // back, and when only its first lines were: the reason, after the count of lines kept.
    Message nothing_kept;
    FileMessage kept_part;
    // At the right of the bottom row at the pause after a report that ran past the screen.
    std::string_view read_back_hint;

    // In place of the screen, when the terminal window is smaller than the screen needs.
    std::string (*window_too_small)(int needed_columns, int needed_rows, int columns, int rows);
};

// The words both editions use.
const Wording& standard_wording();

// A count as every message writes one: 27449 as "27,449".
std::string grouped(std::uint64_t number);

// The rows a line of words takes at `width` columns, broken between words where it can be, so
// that a reason is told whole rather than cut.
std::vector<std::string_view> rows_of(std::string_view line, std::size_t width);

}  // namespace korva::console
