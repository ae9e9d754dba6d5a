// korvascr, the screen edition: the shell on the real terminal, with the screen set embedded
// in the program. The command line is read first, before the terminal is taken over.
#include "console/options.h"
#include "console/program.h"
#include "screen/screen.h"

namespace {

// What --help says of this program alone; the rest of it is the same for both editions.
constexpr const char* about =
    "Korva, the screen edition: a loan calculator for the text console (80 by 25),\n"
    R"(with stored screens. From the main menu pick a monthly or a weekly
level-payment loan (a monthly one by its amount or by its payment), a daily
note, or a note with a fixed principal repayment each month or each week; type
the terms in the input window and get the summary, the dated schedule or a
range of payments on the screen, the printer or the disk.
)";
constexpr const char* keys =
    "  P, D, M    at the output question: printer, the file korva.prn, monitor\n";
constexpr const char* terms =
    R"(  amount     more than 0 and under one million; one from 1 to under 999 is
             to be confirmed, as a comma may have cut it short
  rate       a decimal fraction, more than 0 and at most .35, or a percentage
             from 1 to 35 (.125 and 12.5 are both 12.5%)
  period     more than 0 and at most 40 years, or 1040 weeks or days
  payment    more than 0 and under one million
)";
constexpr const char* files =
    R"(  korva.prn  in the current directory: a report sent to the disk (D); each
             report replaces it, plain text with CR LF line ends
)";
constexpr const char* environment =
    "  NO_COLOR   when set and not empty, the screens are drawn without colour\n";

}  // namespace

int main(int argc, char** argv) {
    const korva::console::ProgramFacts facts{.name = "korvascr",
                                             .version = korva::console::program_version(),
                                             .about = about,
                                             .keys = keys,
                                             .files = files,
                                             .environment = environment,
                                             .terms = terms};
    if (const auto status = korva::console::handle_options(argc, argv, facts)) {
        return *status;
    }
    const korva::console::ScreenSet set = korva::screen::screen_set();
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::screen::run_shell(c); }, &set);
}
