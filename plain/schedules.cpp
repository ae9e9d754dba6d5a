// The direct-reduction loan's complete amortization schedule and its period summary (the rows
// and totals of a range of payments). Both compute every payment from the first one, so a
// row of the period summary is the same row the complete schedule prints; the period summary
// simply starts from the 32-bit starting balance the report keeps.
#include "plain/plain.h"

namespace korva::plain {

namespace {

constexpr const char* heading = "\n\n\r\r\t\t%s     Interest     Principal       Balance\n";
constexpr const char* row_format = "\n\r\t\t%4d       %9.2f     %9.2f     %9.2f";

bool is_yes(char answer) {
    return answer == 'Y' || answer == 'y';
}

bool ask_yes_no(Console& c) {
    char answer = 0;
    c.console_scan("%c", &answer);
    return is_yes(answer);
}

void write_row(Console& c, OutputChannel& channel, const calc::DirectReductionSchedule::Row& row) {
    c.channel_printf(channel, row_format, truncated(row.number), static_cast<double>(row.interest),
                     static_cast<double>(row.principal), row.balance);
}

// Reads a payment number with "%f". An answer that gave no number is thrown away whole, so a
// refused attempt always waits for a newly typed line instead of meeting the same text again.
void read_payment_number(Console& c, float& value) {
    if (c.console_scan("%f", &value) < 1 && c.has_pending_input()) {
        c.drop_pending_input();
    }
}

}  // namespace

void press_return_to_continue(Console& c) {
    c.console_write("\n\n\tPRESS RETURN TO CONTINUE");
    char unused = 0;
    c.console_scan("%c", &unused);
}

void print_full_schedule(Console& c, const ScheduleTerms& terms, OutputChannel& channel) {
    c.set_cursor(22, 5);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (!ask_yes_no(c)) {
        return;
    }
    c.set_cursor(22, 0);
    c.clear_to_end_of_line();
    c.set_cursor(13, 0);
    c.channel_printf(channel, heading, std::string(terms.number_label).c_str());
    calc::DirectReductionSchedule schedule(terms.amount, terms.annual_rate, terms.periods_per_year,
                                           terms.payment, terms.number_of_payments());
    while (!schedule.done()) {
        write_row(c, channel, schedule.next());
    }
    c.channel_printf(channel, "\n");
    press_return_to_continue(c);
}

void print_period_summary(Console& c, const ScheduleTerms& terms, OutputChannel& channel) {
    c.console_write("\n\n     Do You Want A Period Summary Schedule? <  Y or N > ");
    if (!ask_yes_no(c)) {
        return;
    }
    const double payments = terms.number_of_payments();
    float total_principal = 0;
    float total_interest = 0;
    float end = 0;
    float start = 0;

    for (;;) {
        c.console_printf("\n     Enter the Starting Payment Number:  ");
        read_payment_number(c, start);
        if (!(start < 1.0F || static_cast<double>(start) > payments)) {
            break;
        }
        c.console_printf("\n\n     You have entered an incorrect starting payment");
        c.console_printf("\n     It must be larger than zero and less than %d\n",
                         truncated(payments));
    }
    for (;;) {
        c.console_printf("\n     Enter the Ending Payment Number:  ");
        read_payment_number(c, end);
        if (!(end < start || static_cast<double>(end) > payments)) {
            break;
        }
        c.console_printf("\n\n     You have entered an incorrect ending payment");
        c.console_printf("\n     It must be greater than %d and less than %d\n", truncated(start),
                         truncated(payments));
    }

    c.clear_screen();
    c.set_cursor(1, 0);
    c.channel_printf(channel, heading, std::string(terms.number_label).c_str());
    calc::DirectReductionSchedule schedule(static_cast<double>(terms.starting_balance),
                                           terms.annual_rate, terms.periods_per_year, terms.payment,
                                           payments);
    while (!schedule.done()) {
        const calc::DirectReductionSchedule::Row row = schedule.next();
        if (row.number >= static_cast<double>(start) && row.number <= static_cast<double>(end)) {
            write_row(c, channel, row);
            total_interest = calc::add_to_total(total_interest, row.interest);
            total_principal = calc::add_to_total(total_principal, row.principal);
        }
    }
    c.channel_printf(channel, "\n\n\n\n\tSummary for Payments  %d to %d", truncated(start),
                     truncated(end));
    c.channel_printf(channel, "\n\n\tTotal Interest Paid   %9.2f",
                     static_cast<double>(total_interest));
    c.channel_printf(channel, "\n\tTotal Principal Paid  %9.2f",
                     static_cast<double>(total_principal));
    c.channel_printf(channel, "\n");
    press_return_to_continue(c);
}

}  // namespace korva::plain
