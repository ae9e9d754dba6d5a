// korva, the plain edition: the shell on the real terminal. The command line is read first,
// before the terminal is taken over.
#include "console/options.h"
#include "console/program.h"
#include "plain/plain.h"

namespace {

// What --help says of this program, between the synopsis and the options.
constexpr const char* about =
    "Korva, the plain edition: a loan calculator for the text console (80 by 25).\n"
    R"(From the main menu pick a monthly or a weekly level-payment loan, a daily note,
or a note with a fixed principal repayment each month or each week; type the
terms at the prompts and get the summary, the schedule or a range of payments
on the screen or the printer.

Keys:
  Enter      ends every answer; a letter answer is the line's first character
  Y, y       yes to a yes/no question; any other answer is no
  Backspace  takes back the last character typed
  Ctrl-Z     end of input: the program ends
  Ctrl-C     ends the program at once; the terminal is left as it was found
  Ctrl-L     draws the whole screen again

Files:
  none: reports go to the screen, or to the default printer through lp

Environment:
  TERM       the terminal's type: its terminfo entry says what it can do
  LANG       the locale (LC_ALL and LC_CTYPE before it); UTF-8 gets box frames
  PATH       searched for lp, which sends the reports to the default printer
)";

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = korva::console::handle_options(argc, argv, "korva", about)) {
        return *status;
    }
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::plain::run_shell(c); });
}
