// korvascr, the screen edition: the shell on the real terminal, with the screen set embedded
// in the program. The command line is read first, before the terminal is taken over.
#include "console/options.h"
#include "console/program.h"
#include "screen/screen.h"

namespace {

// What --help says of this program, between the synopsis and the options.
constexpr const char* about =
    "Korva, the screen edition: a loan calculator for the text console (80 by 25),\n"
    R"(with stored screens. From the main menu pick a monthly or a weekly
level-payment loan (a monthly one by its amount or by its payment), a daily
note, or a note with a fixed principal repayment each month or each week; type
the terms in the input window and get the summary, the dated schedule or a
range of payments on the screen, the printer or the disk.

Keys:
  Enter      ends every answer; a letter answer is the line's first character
  Y, y       yes to a yes/no question; any other answer is no
  P, D, M    at the output question: printer, the file korva.prn, monitor
  Backspace  takes back the last character typed
  Ctrl-Z     end of input: the program ends
  Ctrl-C     ends the program at once; the terminal is left as it was found
  Ctrl-L     draws the whole screen again

Files:
  korva.prn  in the current directory: a report sent to the disk (D); each
             report replaces it, plain text with CR LF line ends

Environment:
  TERM       the terminal's type: its terminfo entry says what it can do
  NO_COLOR   when set and not empty, the screens are drawn without colour
  LANG       the locale (LC_ALL and LC_CTYPE before it); UTF-8 gets box frames
  PATH       searched for lp, which sends the reports to the default printer
)";

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = korva::console::handle_options(argc, argv, "korvascr", about)) {
        return *status;
    }
    const korva::console::ScreenSet set = korva::screen::screen_set();
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::screen::run_shell(c); }, &set);
}
