// korva, the plain edition: the shell on the real terminal. The command line is read first,
// before the terminal is taken over.
#include "console/options.h"
#include "console/program.h"
#include "plain/plain.h"

namespace {

// What --help says of this program alone; the rest of it is the same for both editions.
constexpr const char* about =
    "Korva, the plain edition: a loan calculator for the text console (80 by 25).\n"
    R"(From the main menu pick a monthly or a weekly level-payment loan, a daily note,
or a note with a fixed principal repayment each month or each week; type the
terms at the prompts and get the summary, the schedule or a range of payments
on the screen or the printer.
)";
constexpr const char* terms =
    R"(  amount     more than 0 and under one million; one from 1 to under 999 is
             to be confirmed, as a comma may have cut it short
  rate       a decimal fraction, more than 0 and at most .35 (.125 is 12.5%)
  period     more than 0 and at most 40 years, or 1040 weeks or days
  payment    more than 0 and under one million
)";
constexpr const char* files =
    "  none: reports go to the screen, or to the default printer through lp\n";

}  // namespace

int main(int argc, char** argv) {
    const korva::console::ProgramFacts facts{.name = "korva",
                                             .version = korva::console::program_version(),
                                             .about = about,
                                             .files = files,
                                             .terms = terms};
    if (const auto status = korva::console::handle_options(argc, argv, facts)) {
        return *status;
    }
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::plain::run_shell(c); });
}
