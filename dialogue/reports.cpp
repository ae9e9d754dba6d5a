// The report flows both editions share; see reports.h.
#include "dialogue/reports.h"

#include <cstdint>
#include <string>

#include "dialogue/dialogue.h"
#include "dialogue/menus.h"

namespace korva::dialogue {

namespace {

// Asks the questions that follow a calculation, writes the schedules the user wants to an output
// channel, and replaces a loan term on request. The layout and menu arguments supply the indents,
// wording and page handling, while the order of steps is fixed here. print_schedules and
// print_fixed_principal_schedule take an open channel and leave it closed whichever way the
// questions are answered. That closing goes through close_report or end_report, so nothing may be
// written to the channel after either. wants_change and change_variable use no channel.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text(a);
    text += b;
    text += c;
    return text;
}

// Asks with `prompt` and reads a number into `value` until `fits` takes it; after each answer
// it refuses, `refuse` tells the user why.
template <typename Fits, typename Refuse>
void ask_number_until(Console& c, std::string_view prompt, float& value, Fits&& fits,
                      Refuse&& refuse) {
    // The only return follows an accepted value, so callers can use the number without testing it
    // again.
    for (;;) {
        c.console_write(prompt);
        read_number(c, value);
        if (fits(value)) {
            return;
        }
        refuse();
    }
}

// Asks whether a period summary is wanted and, if so, for its first and last payment (until
// each is in range), then writes its rows and totals to `channel`; asked for or not, it ends
// the report and closes the channel.
void print_period_summary(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel,
                          const ReportLayout& layout) {
    const char* indent = layout.indent;
    c.console_write(joined("\n\n", indent, "Do You Want A Period Summary Schedule? <  Y or N > "));
    // A refusal still has to close the channel, because print_schedules leaves that to this
    // function.
    if (!read_yes(c)) {
        close_report(c, channel);
        return;
    }
    // A count or payment number is printed truncated toward zero.
    const double payments = terms.number_of_payments();
    const int payments_shown = static_cast<int>(payments);
    float end = 0;
    float start = 0;
    ask_number_until(
        c, joined("\n", indent, "Enter the Starting Payment Number:  "), start,
        [&](float first) { return loan::first_payment_fits(first, payments); },
        [&] {
            c.console_printf("\n\n%sYou have entered an incorrect starting payment", indent);
            c.console_printf("\n%sIt must be larger than zero and less than %d\n", indent,
                             payments_shown);
        });
    // This must come second: its test and its refusal text both read start, which the first loop
    // has settled by now.
    ask_number_until(
        c, joined("\n", indent, "Enter the Ending Payment Number:  "), end,
        [&](float last) { return loan::last_payment_fits(last, start, payments); },
        [&] {
            c.console_printf("\n\n%sYou have entered an incorrect ending payment", indent);
            c.console_printf("\n%sIt must be greater than %d and less than %d\n", indent,
                             static_cast<int>(start), payments_shown);
        });

    c.clear_screen();
    c.set_cursor(1, 0);
    c.channel_printf(channel, "\n\n\r\r%s%s     Interest     Principal       Balance\n",
                     layout.table_indent, loan::number_heading(terms.mode));
    // Each row begins with its own line break, so the last row leaves its line open and the text
    // that follows supplies the next break.
    const console::ReportFormat row_format(
        joined("\n\r", layout.table_indent, "%4d       %9.2f     %9.2f     %9.2f"));
    // Declared outside the callback because the totals are returned only after the last row is
    // written, and the closing lines below still need them.
    loan::PeriodTotals totals;
    c.channel_rows(channel, row_format, [&](const auto& write) {
        totals = loan::period_summary(
            terms, start, end, [&](const loan::DirectReductionSchedule::Row& row) {
                // The row number is a double, but the format's %4d takes an int, so it must be
                // converted: 13.0 prints as 13.
                write(static_cast<int>(row.number), static_cast<double>(row.interest),
                      static_cast<double>(row.principal), row.balance);
            });
    });
    const char* closing = layout.closing_indent;
    // Typed numbers may carry a fraction; the casts drop it, so a start of 12.7 is shown as 12.
    c.channel_printf(channel, "\n\n\n\n%sSummary for Payments  %d to %d", closing,
                     static_cast<int>(start), static_cast<int>(end));
    c.channel_printf(channel, "\n\n%sTotal Interest Paid   %9.2f", closing,
                     static_cast<double>(totals.interest));
    c.channel_printf(channel, "\n%sTotal Principal Paid  %9.2f", closing,
                     static_cast<double>(totals.principal));
    end_report(c, channel, layout, layout.period_summary_pause);
}

}  // namespace

void close_report(Console& c, OutputChannel& channel) {
    c.channel_printf(channel, "\n\n\r\r");
    c.close_channel(channel);
}

void end_report(Console& c, OutputChannel& channel, const ReportLayout& layout,
                const char* pause_text) {
    // Other channels finish the page, with its pause text, while still open. A file is closed
    // first and the pause comes after.
    if (channel.kind() != OutputChannel::Kind::file) {
        layout.finish_page(c, channel, pause_text);
        close_report(c, channel);
        return;
    }
    // The page's last line break and the report's closing ones, as the screen edition's page
    // ends them.
    c.channel_printf(channel, "\n\n\n\r\r");
    // The breaks close_report would write are already in the text above, so the channel is closed
    // directly; calling close_report here would write them twice.
    c.close_channel_before_pause(channel);
    pause(c, pause_text);
    // Discards input left over from the pause so that it cannot answer the next question.
    c.drop_pending_input();
}

void print_schedules(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel,
                     void (*print_full_schedule)(Console& c, const loan::ScheduleTerms& terms,
                                                 OutputChannel& channel),
                     const ReportLayout& layout) {
    // The callback must leave the channel open, since the period summary goes to the same channel
    // and closes it.
    print_full_schedule(c, terms, channel);
    print_period_summary(c, terms, channel, layout);
}

void print_fixed_principal_schedule(Console& c, const loan::FixedPrincipalTerms& terms,
                                    loan::PeriodMode mode, OutputChannel& channel,
                                    const ReportLayout& layout) {
    c.set_cursor(22, layout.question_column);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (read_yes(c)) {
        layout.make_room(c);
        c.channel_printf(channel,
                         "\n\n\r\r%s%s     Interest     Principal       Balance     Tot. Pay't\n",
                         layout.fixed_principal_indent, loan::number_heading(mode));
        const console::ReportFormat row_format(
            joined("\n\r", layout.fixed_principal_indent,
                   "%4lld       %9.2f     %9.2f     %9.2f     %9.2f"));
        // Announces the row count before the first row. fixed_principal_rows uses the same count
        // function, so the two agree: an amount of 1000 repaid 300 at a time gives quotient 3 and
        // remainder 100, hence 4 rows, the last repaying 100.
        c.expect_rows(channel, static_cast<std::uint64_t>(loan::fixed_principal_count(
                                   terms.amount, terms.principal_payment)));
        c.channel_rows(channel, row_format,
                       [&](const auto& row) { loan::fixed_principal_rows(terms, mode, row); });
        // end_report closes the channel, so the return keeps the close_report below from closing
        // it again.
        end_report(c, channel, layout, layout.fixed_principal_pause);
        return;
    }
    close_report(c, channel);
}

bool wants_change(Console& c, loan::PeriodMode mode, const ReportLayout& layout) {
    // Weekly loans are turned away before anything is drawn, because change_term computes with
    // monthly periods only.
    if (mode != loan::PeriodMode::monthly) {
        return false;
    }
    c.set_cursor(22, layout.question_column);
    c.console_write("Do You Wish to Change Any Variables? <Y or N> ");
    return read_yes(c);
}

void change_variable(Console& c, loan::ScheduleTerms& terms, const ChangeMenu& menu) {
    // Shows the menu again until the answer names a term; running the lambda at once lets the
    // result be const.
    const loan::ChangedTerm changed = [&] {
        for (;;) {
            menu.show(c);
            if (const auto chosen = changed_term_of(read_answer(c))) {
                return *chosen;
            }
            c.console_write(menu.refusal);
            // This answer is read and thrown away: it only holds the refusal on screen until the
            // user responds.
            read_answer(c);
        }
    }();
    // The check runs against the terms as they were, since nothing is stored until the prompt
    // returns. in_use is applied both here and in the store below, so the value checked is in the
    // same form as the value kept; a rate, for one, must be a decimal fraction.
    const float typed = menu.prompt_term(c, loan::prompt_for(changed), [&](double value) {
        return loan::check_change(terms, changed, menu.in_use(changed, value));
    });
    loan::change_term(terms, changed, menu.in_use(changed, static_cast<double>(typed)));
}

}  // namespace korva::dialogue
