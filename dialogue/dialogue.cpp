// The dialogue both editions share; see dialogue.h.
#include "dialogue/dialogue.h"

namespace korva::dialogue {

char read_answer(Console& c) {
    char answer = '\0';  // an empty line assigns nothing
    c.console_scan("%c", &answer);
    return answer;
}

char ask(Console& c, std::string_view question) {
    c.console_write(question);
    return read_answer(c);
}

void pause(Console& c, std::string_view text) {
    c.console_write(text);
    c.offer_read_back();
    read_answer(c);
}

int read_number(Console& c, float& value) {
    const int assigned = c.console_scan("%f", &value);
    if (assigned < 1) {
        c.drop_pending_input();
    }
    return assigned;
}

}  // namespace korva::dialogue
