// What the terminal on standard output can do, asked of its description in the terminfo
// database (as full-screen programs do) and of the user's environment: whether it addresses
// the cursor the way the renderer speaks at all, whether it has an alternate screen, colours,
// cursor hiding and an autowrap switch, whether the user wants colour (NO_COLOR), and whether
// the locale is UTF-8.
#pragma once

#include <optional>
#include <string_view>

#include "console/keys.h"
#include "console/renderer.h"

namespace korva::console {

// What of a terminal description matters here.
struct TerminalDescription {
    bool ansi_cursor_address = false;  // cup, and in the ANSI form the renderer sends
    bool alternate_screen = false;     // smcup and rmcup
    bool hides_cursor = false;         // civis and cnorm
    bool switches_autowrap = false;    // rmam and smam
    bool autowraps = false;            // am: a glyph in the last column moves the cursor on
    bool wraps_late = false;           // xenl: ... only when the next glyph comes
    int colours = 0;                   // colors with setaf and setab, else 0
    bool scrolls_region = false;       // csr, ri and ind
    bool bold = false;                 // bold, with sgr0 to take it off
    bool reverse = false;              // rev, with sgr0 to take it off
};

// The description of terminal type `term` (nullptr or empty: none), or nothing when the
// database has no such type. Reads the terminfo database (TERMINFO and the rest are obeyed).
std::optional<TerminalDescription> read_terminal_description(const char* term);

// Whether a locale name (LANG's form: language_territory.codeset@modifier) names UTF-8.
bool locale_name_is_utf8(std::string_view name);

// UTF-8 or ASCII for the terminal: the codeset of the user's locale when it is installed
// (`installed_codeset`, null when it is not); otherwise what the user's settings name, the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty, as a terminal set up for
// UTF-8 will show UTF-8 whether or not this machine has the locale.
Charset choose_charset(const char* installed_codeset, const char* lc_all, const char* lc_ctype,
                       const char* lang);

// The facts the renderer draws by; nothing when the terminal cannot have its cursor moved
// (a dumb terminal, an unknown or unset type), so that it gets a plain transcript instead.
// A non-empty `no_color` (the NO_COLOR convention) turns colour off.
std::optional<TerminalFacts> facts_for(const std::optional<TerminalDescription>& description,
                                       const char* no_color, Charset charset);

// The user's locale as the terminal host reads and writes text in it: UTF-8 or ASCII stand-ins
// for what goes out (the screen and the transcript alike), and for what comes in, UTF-8 or, in
// a locale of a single-byte set (ISO-8859-1, KOI8-R), the characters of its upper half.
struct LocaleCharset {
    Charset output = Charset::utf8;
    std::optional<HighHalf> single_byte;  // none: typed text is read as UTF-8
};
LocaleCharset locale_charset_from_environment();

// All of the above for this process: TERM and NO_COLOR from the environment, with the charset
// the locale gives.
std::optional<TerminalFacts> terminal_facts_from_environment(Charset charset);

}  // namespace korva::console
