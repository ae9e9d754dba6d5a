// The keys a report's name may be typed with, for both editions: each case's keys (Enter
// follows) and the name they leave, which the screen must show and the report print alike.
#pragma once

#include <string>
#include <vector>

namespace korva::testing {

struct NameKeys {
    const char* what;
    std::string keys;
    std::string name;
};

inline const std::vector<NameKeys>& name_key_cases() {
    static const std::vector<NameKeys> cases = {
        {"three_backspaces", "Jonathan\b\b\b", "Jonat"},
        {"a_backspace_last", "Jonathan\b", "Jonatha"},
        {"edited_in_the_middle", "Jonatxan\x1b[D\x1b[D\bh", "Jonathan"},
        {"ctrl_u",
         "Bob\x15"
         "Ann",
         "Ann"},
        {"ctrl_w", "Ann Smith\x17Lee", "Ann Lee"},
        {"escape", "Ann\x1b", "Ann"},
        {"tab", "Ann\tLee", "AnnLee"},
        {"nul", std::string("Ann\0Lee", 7), "AnnLee"},
        {"ctrl_z_and_other_controls", "A\x1a\x01n\x7fn\x02", "An"},
    };
    return cases;
}

}  // namespace korva::testing
