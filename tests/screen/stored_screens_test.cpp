// Every stored screen of the screen edition as it must look, written out here once: the rows
// each screen covers as UTF-8 text (trailing blanks left out) and their colours as runs of
// attributes ("0B*1 1F*78 0B*1": one cell of 0B, then 78 of 1F, then one of 0B). Each screen is
// painted on an empty screen and all 25 rows compared, text and colours, so a wrong word or
// colour anywhere on a screen, or a screen moved by a row, fails here. The dialogue tests tell
// the screens in view by rows of this same table (session.h, shows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/options.h"
#include "console/renderer.h"
#include "console/writer.h"
#include "tests/screen/session.h"
#include "tests/support/terminal_model.h"

namespace korva::screen::testing {

namespace {

// Builds the table of expected screens on the first call and hands out the same unchanging object
// afterwards, so pointers into it stay good for the rest of the run. The first test paints the
// stored screens and holds them against it, then checks that the set of names agrees in both
// directions. The later tests tie the title to the program's version and the menu to the edition's
// entries, and look at the menu of a running session, first in the grid and then through a
// terminal model. They reach single entries through expected_screen, which searches this table by
// name.
const std::vector<ExpectedScreen>& expected_screens() {
    // clang-format off
    static const std::vector<ExpectedScreen> table = {
        {"KORVA",
         0,
         {
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                                                                              ║",
             "║          ██      ██    ██████    ████████    ██      ██    ██████            ║",
             "║          ██    ██    ██      ██  ██      ██  ██      ██  ██      ██          ║",
             "║          ██████      ██      ██  ████████    ██      ██  ██████████          ║",
             "║          ██    ██    ██      ██  ██    ██      ██  ██    ██      ██          ║",
             "║          ██      ██    ██████    ██      ██      ██      ██      ██          ║",
             "║                                                                              ║",
             "║                        L O A N    C A L C U L A T O R                        ║",
             "║                     ─────────  Screen Edition  ─────────                     ║",
             "║                                                                              ║",
             "║       ■  Mortgage and instalment loans, with monthly or weekly payments      ║",
             "║                                                                              ║",
             "║       ■  Daily notes, on a 365-day and on a 360-day banking year             ║",
             "║                                                                              ║",
             "║       ■  Notes repaid by a fixed principal, monthly or weekly                ║",
             "║                                                                              ║",
             "║       ■  Reports to the printer, to the file KORVA.PRN or to the monitor     ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                 Version 1.0                                  ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "",
             "",
             "                                                   Press ENTER to start ►",
         },
         {
             "0B*80",
             "0B*1 07*78 0B*1",
             "0B*1 07*10 0E*58 07*10 0B*1",
             "0B*1 07*10 0E*58 07*10 0B*1",
             "0B*1 07*10 0E*58 07*10 0B*1",
             "0B*1 07*10 0E*58 07*10 0B*1",
             "0B*1 07*10 0E*58 07*10 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*24 0F*30 07*24 0B*1",
             "0B*1 07*21 03*36 07*21 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*7 03*1 07*70 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*7 03*1 07*70 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*7 03*1 07*70 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*7 03*1 07*70 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*33 03*11 07*34 0B*1",
             "0B*80",
             "07*80",
             "07*80",
             "07*51 0E*22 07*7",
         }},
        {"KORVA2",
         0,
         {
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                          KORVA  ─  Loan Calculator                           ║",
             "╠══════════════════════════════════════════════════════════════════════════════╣",
             "║                                                                              ║",
             "║                              M A I N    M E N U                              ║",
             "║                                                                              ║",
             "║              1    Mortgage or Instalment Loan  ─  Monthly Payments           ║",
             "║                                                                              ║",
             "║              2    Direct Reduction Loan  ─  Weekly Payments                  ║",
             "║                                                                              ║",
             "║              3    Daily Note  ─  Interest Calculator                         ║",
             "║                                                                              ║",
             "║              4    Note with Fixed Principal Repayment  ─  Monthly            ║",
             "║                                                                              ║",
             "║              5    Note with Fixed Principal Repayment  ─  Weekly             ║",
             "║                                                                              ║",
             "║              6    Leave the Program                                          ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║        Choice 1 lets you enter either the loan amount or the payment         ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "",
             "",
             "",
             "",
         },
         {
             "0B*80",
             "0B*1 1F*78 0B*1",
             "0B*80",
             "0B*1 07*78 0B*1",
             "0B*1 07*30 0E*18 07*30 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*3 0F*48 07*11 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*3 0F*41 07*18 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*3 0F*34 07*25 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*3 0F*47 07*12 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*3 0F*46 07*13 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*13 30*3 07*62 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*8 03*61 07*9 0B*1",
             "0B*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"BOX",
         0,
         {
             "",
             "          ╔════════════════════════╡ KORVA ╞═════════════════════════╗",
             "          ║                                                          ║",
             "          ║                                                          ║",
             "          ║                                                          ║",
             "          ╚══════════════════════════════════════════════════════════╝",
             "   ┌── How to answer ───────────────────────────────────────────────────────┐",
             "   │   Type each answer, then press ENTER.  BACKSPACE corrects a mistake.   │",
             "   │   Amounts: digits and one decimal point only, no '$' and no commas.    │",
             "   │   Rates: as a decimal fraction ( .125 ) or as a percentage ( 12.5 ).   │",
             "   └────────────────────────────────────────────────────────────────────────┘",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
         },
         {
             "07*80",
             "07*10 0B*27 0E*5 0B*28 07*10",
             "07*10 0B*1 07*58 0B*1 07*10",
             "07*10 0B*1 07*58 0B*1 07*10",
             "07*10 0B*1 07*58 0B*1 07*10",
             "07*10 0B*60 07*10",
             "07*3 03*3 0E*15 03*56 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*74 07*3",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"WINDOW",
         6,
         {
             "   ┌── How to answer ───────────────────────────────────────────────────────┐",
             "   │   Type each answer, then press ENTER.  BACKSPACE corrects a mistake.   │",
             "   │   Amounts: digits and one decimal point only, no '$' and no commas.    │",
             "   │   Rates: as a decimal fraction ( .125 ) or as a percentage ( 12.5 ).   │",
             "   └────────────────────────────────────────────────────────────────────────┘",
             "",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
             "",
             "",
             "",
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "",
             "",
             "",
             "",
             "",
             "",
         },
         {
             "07*3 03*3 0E*15 03*56 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*1 07*72 03*1 07*3",
             "07*3 03*74 07*3",
             "07*80",
             "07*80",
             "03*80",
             "07*80",
             "07*80",
             "07*80",
             "03*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"KORVA5",
         0,
         {
             "╔══════════════════════════════════╡ KORVA ╞═══════════════════════════════════╗",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "╟──────────────────────────────────────────────────────────────────────────────╢",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
         },
         {
             "0B*37 0E*5 0B*38",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 03*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"KORVA3",
         0,
         {
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                                                                              ║",
             "║                              CHANGE A VARIABLE                               ║",
             "║                                                                              ║",
             "║                      Upper or lower case letters alike                       ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "             a   Loan Amount        the payment is worked out again",
             "             b   Payment Amount     the loan amount is worked out again",
             "             c   Period in Years    the payment is worked out again",
             "             d   Interest Rate      the payment is worked out again",
             "",
             "",
             "                        Your choice, then ENTER ►",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
             "",
         },
         {
             "0B*80",
             "0B*1 07*78 0B*1",
             "0B*1 1F*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*22 03*33 07*23 0B*1",
             "0B*80",
             "07*12 30*3 07*2 0F*11 07*8 03*31 07*13",
             "07*12 30*3 07*2 0F*14 07*5 03*35 07*9",
             "07*12 30*3 07*2 0F*15 07*4 03*31 07*13",
             "07*12 30*3 07*2 0F*13 07*6 03*31 07*13",
             "07*80",
             "07*80",
             "07*24 0E*25 07*31",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"KORVA3A",
         0,
         {
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                           DAILY NOTE  ─  INTEREST                            ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "╟──────────────────────────────────────────────────────────────────────────────╢",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "╟──────────────────────────────────────────────────────────────────────────────╢",
             "║                   *  365 day banking year     **  360 day banking year       ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "",
             "",
             "",
             "",
             "",
         },
         {
             "0B*80",
             "0B*1 1F*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 03*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 07*78 0B*1",
             "0B*1 03*78 0B*1",
             "0B*1 07*19 0E*1 07*27 0E*2 07*29 0B*1",
             "0B*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
             "07*80",
         }},
        {"ERRAMT",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                         PLEASE CONFIRM THE LOAN AMOUNT",
             "                 The loan amount you entered is less than 999.",
             "        If this is not correct, you probably used a comma in the number.",
             "            Is this the correct amount?  Type Y or N and press ENTER",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0E*80",
             "6F*80",
             "07*80",
             "07*80",
             "07*12 0E*56 07*12",
             "07*80",
             "0E*80",
         }},
        {"ERRAMT2",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                              LOAN AMOUNT REFUSED",
             "      The loan amount must be greater than zero and less than one million.",
             "           Type it with no '$' and no commas, for example  125000.00",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRINT",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                             INTEREST RATE REFUSED",
             " The rate must be greater than 0 and at most .35, or a percentage from 1 to 35.",
             "               12.5 percent may be entered as  .125  or as  12.5",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRINT2",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                            INTEREST RATE TOO SMALL",
             "       The rate is too small for the payment of this loan to be computed.",
             "               12.5 percent may be entered as  .125  or as  12.5",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPERM",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                            PERIOD IN YEARS REFUSED",
             "           The period must be greater than zero and at most 40 years.",
             "               Type the number of years, for example  30  or  2.5",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPERW",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                        PERIOD IN WEEKS OR DAYS REFUSED",
             "      The period must be greater than zero and at most 1040 weeks or days.",
             "               Type the number of weeks or days, for example  520",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPER1",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                                PERIOD TOO SHORT",
             "            The period must be long enough for at least one payment.",
             "               Type at least one month (.0834 years) or one week",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPER2",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                         PERIOD TOO SHORT FOR THIS RATE",
             " At this interest rate the period is too short for the payment to be computed.",
             "                              Type a longer period",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPAY",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                                PAYMENT REFUSED",
             "        The payment must be greater than zero and less than one million.",
             "            Type it with no '$' and no commas, for example  1028.61",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
        {"ERRPAY2",
         17,
         {
             "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "                               PAYMENT TOO SMALL",
             "     The payment must be at least one cent (.01) and less than one million.",
             "            Type it with no '$' and no commas, for example  1028.61",
             "                            Press ENTER to try again",
             "",
             "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
         },
         {
             "0C*80",
             "4F*80",
             "07*80",
             "07*80",
             "07*28 0E*24 07*28",
             "07*80",
             "0C*80",
         }},
    };
    // clang-format on
    return table;
}

// The attributes of a row as runs, in the table's notation.
std::string colour_runs(const console::Grid& grid, int row) {
    // The row is cut greedily from left to right, so two neighbouring runs have different
    // attributes. A row therefore has exactly one spelling: forty cells of 07 beside forty more of
    // 07 come out as "07*80", and a table entry "07*40 07*40" would not match them.
    std::string runs;
    int column = 0;
    while (column < console::screen_columns) {
        // The attribute of the first cell not yet counted decides the run. A row of one frame
        // cell, 78 title cells and one frame cell starts runs at columns 0, 1 and 79 and gives
        // "0B*1 1F*78 0B*1".
        const std::uint8_t attribute = grid.at(row, column).attribute;
        int length = 0;
        // The column is tested before the cell is read, so the grid is not asked for a column past
        // the right edge when a run reaches it. The first pass compares the starting cell with
        // itself, so length is at least 1 and the outer loop moves on.
        while (column < console::screen_columns && grid.at(row, column).attribute == attribute) {
            ++column;
            ++length;
        }
        // The longest piece is a blank, two hex digits, the star and a two-digit length, such as "
        // 0B*80". That is six characters and the closing zero, well within the sixteen.
        char run[16];
        // The blank goes in front of a run and is left out while runs is still empty, so the
        // result has none at either end. The hex digits are upper case and padded to two, so
        // attribute 7 is written "07"; the table has to be typed the same way, because the
        // comparison is one of plain strings.
        std::snprintf(run, sizeof run, "%s%02X*%d", runs.empty() ? "" : " ", attribute, length);
        runs += run;
    }
    // The lengths in the result add up to the width of the screen. A table row whose counts do not
    // add up to 80, for instance after a word was lengthened and the blanks beside it were not
    // shortened, cannot match.
    return runs;
}

// Goes through the table rather than the stored set, and for each entry checks the entry itself,
// the place and size of the stored screen, the text and then the colours. The comparison of names
// after the loop closes the other direction, a stored screen that the table does not mention.
TEST(StoredScreens, EveryScreenIsItsTextAndColoursWrittenOutHere) {
    // Collects the names in table order while the loop runs; they are sorted afterwards for the
    // comparison with the whole set.
    std::vector<std::string> listed;
    for (const ExpectedScreen& want : expected_screens()) {
        // The assertions below are the same for all entries, so the trace is what puts the
        // screen's name into a failure message.
        SCOPED_TRACE(std::string(want.name));
        listed.emplace_back(want.name);
        // This has to end the test rather than just report, because the copying loop further down
        // indexes colours with the row numbers of rows. With 25 rows of text and 24 of colours it
        // would read one element past the end.
        ASSERT_EQ(want.colours.size(), want.rows.size()) << "the table gives each row its colours";
        const console::StoredScreen* s = screens().find(want.name);
        // A name in the table that the stored set lacks stops the test here, before s is
        // dereferenced. The entries after it are then not checked in that run.
        ASSERT_NE(s, nullptr);
        // The height is taken from the table and not from the stored screen, so a row lost from
        // the stored screen shows up as a difference instead of shortening the comparison. It is
        // an int to match the stored fields and the loop counter.
        const int height = static_cast<int>(want.rows.size());
        // The four numbers are compared as one list, so a failure prints them side by side. For
        // WINDOW the list is 6, 0, 18, 80: it starts at row 6 and its 18 rows end at row 23. Left
        // and width are constants here because the table has no place for them; a stored screen
        // narrower than the full width would need a new field in ExpectedScreen.
        EXPECT_EQ((std::vector<int>{s->top, s->left, s->height, s->width}),
                  (std::vector<int>{want.top, 0, height, console::screen_columns}))
            << "top, left, height, width";

        // The grid is made anew in each pass, so nothing of the previous screen can stand in for
        // something the present one fails to paint.
        console::Grid grid;
        console::Writer writer(grid);
        // The screen is painted straight into the grid, without a session or any input, so what is
        // compared is the stored screen by itself and not what a dialogue writes over it.
        console::ScreenDriver::paint(*s, writer);
        // Rows the screen does not cover stay blank, in the default colour.
        std::vector<std::string> rows(console::screen_rows);
        // Both lists are as long as the screen is high, not as long as the entry, so a screen that
        // also painted outside its own rows would be caught. "07*80" is a whole row in the default
        // colour, the same spelling the table uses for a blank row.
        std::vector<std::string> colours(console::screen_rows, "07*80");
        for (int i = 0; i < height; ++i) {
            // Row i of an entry belongs at screen row top + i. ERRAMT has top 17 and seven rows,
            // so it fills rows 17 to 23, while rows 0 to 16 and row 24 keep their blank
            // expectation. An entry must keep top plus its number of rows within
            // console::screen_rows, since these indexes are not checked.
            rows[static_cast<std::size_t>(want.top + i)] = want.rows[static_cast<std::size_t>(i)];
            colours[static_cast<std::size_t>(want.top + i)] =
                want.colours[static_cast<std::size_t>(i)];
        }
        // The text is compared for the whole grid at once. It is an EXPECT, so the colours are
        // still compared when a word is wrong, and one run shows both kinds of difference.
        EXPECT_TRUE(korva::testing::screen_is(grid, rows));
        // All rows of the screen are visited, the uncovered ones too, so a colour spilled onto a
        // row that has blank text is found even though the text comparison has nothing to see
        // there.
        for (int row = 0; row < console::screen_rows; ++row) {
            // Comparing the run notation rather than single cells makes a failure print two short
            // lists, which can be set beside the table entry directly. The row's text is added
            // because runs alone do not tell which words they belong to.
            EXPECT_EQ(colour_runs(grid, row), colours[static_cast<std::size_t>(row)])
                << "colours of row " << row << ": " << row_utf8(grid, row);
        }
    }
    // No screen without its expectation here.
    std::sort(listed.begin(), listed.end());
    // The lists are compared element by element, so names() has to give its names in ascending
    // order, as std::sort leaves listed. A new stored screen makes this fail until it has an entry
    // above, and an entry written twice makes listed longer than its distinct names.
    EXPECT_EQ(screens().names(), listed);
}

// A stored screen painted on an empty screen; an empty screen for a name the set lacks.
console::Grid painted(std::string_view name) {
    // This grid is the result in both cases; with a name that is not found it goes back just as it
    // was constructed.
    console::Grid grid;
    const console::StoredScreen* stored = screens().find(name);
    // ASSERT_NE cannot be used here, as it leaves the function with a plain return and this
    // function has a value to return. The failure is recorded with the name and the caller carries
    // on.
    EXPECT_NE(stored, nullptr) << name;
    // Needed because EXPECT_NE does not stop the function. Without this test an unknown name would
    // lead to a null pointer being dereferenced in the paint call, instead of a failed test with a
    // readable message.
    if (stored != nullptr) {
        console::Writer writer(grid);
        console::ScreenDriver::paint(*stored, writer);
    }
    return grid;
}

// The title screen names the version the program was built as (the one --version gives), in
// the frame's version row, so a new version cannot leave an old one on the screen.
TEST(StoredScreens, TheTitleNamesTheBuildsVersion) {
    // The version is compared with the painted screen and not with the table, whose title row
    // holds the literal words "Version 1.0". A change of version therefore needs the stored screen
    // and the table entry changed together: this test fails on the old screen, and the table test
    // fails if just one of the two was edited.
    const console::Grid grid = painted("KORVA");
    const std::string version(console::program_version());
    const std::string text = "Version " + version;
    // Between the two frame characters are 78 cells, of which 33 come before the text. For
    // "Version 1.0", 11 characters long, 78 - 33 - 11 leaves 34 blanks. The subtraction is
    // unsigned, so the text must not be longer than 45 characters, which leaves 37 for the version
    // itself. The blanks are spelled out because the closing frame character follows them, so they
    // are not trailing ones.
    const std::string blanks(static_cast<std::size_t>(78 - 33) - text.size(), ' ');
    // Row 20 counts from 0 and is the row just above the bottom of the frame. Comparing the whole
    // row, and not searching it for the text, also catches a remnant of a longer version string
    // and a text that has slipped sideways.
    EXPECT_EQ(row_utf8(grid, 20), "║" + std::string(33, ' ') + text + blanks + "║");
}

// The menu screen shows every calculation of the edition's table, and nothing else: each
// entry's key at column 15 and its words at column 20, one entry every other row from row 6.
TEST(StoredScreens, TheMenuScreenShowsTheEditionsCalculations) {
    // The entries come from the list the edition works with, while the words on the screen are
    // stored separately. This test joins the two, so a label changed in one place and not in the
    // other is noticed.
    const console::Grid grid = painted("KORVA2");
    // Counts from 0, and after the loop it stands on the row where a further entry would be. With
    // the six entries of the stored menu the loop visits rows 6, 8, 10, 12, 14 and 16 and leaves
    // 18.
    int row = 6;
    for (const dialogue::MenuEntry& entry : main_menu_entries()) {
        // The frame character is column 0 and the 14 blanks are columns 1 to 14, which puts the
        // key at column 15. The four blanks after it fill columns 16 to 19, so the label begins at
        // column 20.
        const std::string want =
            "║" + std::string(14, ' ') + entry.key + "    " + std::string(entry.label);
        const std::string text = row_utf8(grid, row);
        // The row is cut to the length of the expected beginning, so what follows the label is not
        // looked at here; the table test covers the full row. Both lengths count UTF-8 bytes, and
        // the frame character takes three of them, but as it stands at the front of both strings
        // the cut falls in the same place. A row shorter than want is returned whole by substr and
        // simply compares unequal.
        EXPECT_EQ(text.substr(0, want.size()), want) << "row " << row;
        row += 2;
    }
    // The loop alone would pass if the screen offered more choices than the list has, so the next
    // place for an entry, row 18 with six entries, must be blank between the frame characters. The
    // hint about choice 1 stands on row 19 and is not touched by this.
    EXPECT_EQ(row_utf8(grid, row), "║" + std::string(78, ' ') + "║")
        << "an entry below the way out that the table does not have";
}

// The main menu as the running program leaves it at its selection prompt: its rows above the
// prompt read and are coloured as the table says, and on a terminal each choice's number
// stands in black on cyan, the number itself between two cells of the same colours.
TEST(StoredScreens, TheMainMenuAsTheProgramShowsItAtItsPrompt) {
    // The single carriage return is the whole input. It answers the title screen's request for
    // ENTER, and nothing is left for the menu, so the session's screen can be examined as it stood
    // when the selection was asked for.
    Session s("\r");
    s.run([](Console& c) { run_shell(c); });
    const console::Grid& grid = s.screen();
    // Makes sure the run really got to the selection prompt. If it ended on another screen, the
    // comparisons below would report a long list of differing rows that hide the real cause, so
    // the test stops and prints what row 22 holds.
    ASSERT_NE(row_utf8(grid, 22).find("Please Enter Your Selection"), std::string::npos)
        << row_utf8(grid, 22);
    // The same entry that the stored screen was held against, so the running program and the
    // stored screen are measured by one description and the menu's words need no second copy here.
    const ExpectedScreen* menu = expected_screen("KORVA2");
    ASSERT_NE(menu, nullptr);
    // Row 20 is the bottom of the menu's frame. The table has the rows below it blank, but the
    // running program writes its prompt on row 22, so they cannot be compared with the entry.
    for (int row = 0; row <= 20; ++row) {
        // Plain equality is enough because rows 0 to 20 all end in a frame character, so there are
        // no trailing blanks that one side could have and the other leave out.
        EXPECT_EQ(row_utf8(grid, row), menu->rows[static_cast<std::size_t>(row)]) << "row " << row;
        EXPECT_EQ(colour_runs(grid, row), menu->colours[static_cast<std::size_t>(row)])
            << "row " << row;
    }

    // From here on the output for a terminal is examined and not the grid. The grid is rendered,
    // the result is played into a model of a terminal, and the checks read the model's cells, so
    // an error in the rendering of the colours would show although the grid is right.
    korva::testing::TerminalModel model;
    model.play(console::render_frame(nullptr, grid, console::TerminalFacts{}));
    std::string why;
    // The model must agree with the grid as a whole before single cells are worth reading; why
    // receives the explanation for the message.
    ASSERT_TRUE(model.shows(grid, why)) << why;
    // Written out here rather than taken from the menu entries, so the digits on the terminal are
    // checked independently of that list. They are char32_t because they are compared with a
    // cell's character and not with UTF-8 text.
    const char32_t numbers[] = {U'1', U'2', U'3', U'4', U'5', U'6'};
    for (int choice = 0; choice < 6; ++choice) {
        // The same spacing as in the menu test: choice counts from 0, so number 1 is on row 6 and
        // number 6 on row 6 + 2 * 5 = 16.
        const int row = 6 + 2 * choice;
        SCOPED_TRACE("choice " + std::to_string(choice + 1));
        EXPECT_EQ(model.cells[row][15].ch, numbers[choice]);
        // The three columns follow from the runs in the KORVA2 entry. "0B*1 07*13 30*3" is one
        // frame cell at column 0, thirteen default cells at columns 1 to 13 and then the coloured
        // cells at 14, 15 and 16, with the number in the middle.
        for (int column = 14; column <= 16; ++column) {
            // In a text attribute the high digit is the background and the low digit the
            // foreground, so 0x30 is background 3, cyan, with foreground 0, black.
            EXPECT_EQ(model.cells[row][column].attribute, 0x30) << "column " << column;
            // Asked for in addition to the attribute, so a cell with the right attribute value
            // still fails if the model has not marked it this way.
            EXPECT_TRUE(model.cells[row][column].explicit_pair) << "column " << column;
        }
        // The cells on both sides must be back in the default colour. Together with the loop above
        // this fixes the coloured patch at exactly three cells, so a colour that runs on to the
        // left or right of the number is caught.
        EXPECT_EQ(model.cells[row][13].attribute, console::default_attribute);
        EXPECT_EQ(model.cells[row][17].attribute, console::default_attribute);
    }
}

}  // namespace

// Stands outside the unnamed namespace so that other test sources can call it, while the table
// itself stays private to this one. The name has to match in full and in case: "KORVA" finds the
// title and not KORVA2. The caller gets a pointer into the table, must not free it, and has to
// expect null for an unknown name.
const ExpectedScreen* expected_screen(std::string_view name) {
    // The element is taken by reference on purpose. With a copy in the loop variable, the address
    // returned below would belong to an object that is gone once the function returns.
    for (const ExpectedScreen& s : expected_screens()) {
        if (s.name == name) {
            return &s;
        }
    }
    // An unknown name is not reported as a failure here; that is left to the caller, as the menu
    // test does with its ASSERT_NE before it reads the rows.
    return nullptr;
}

}  // namespace korva::screen::testing
