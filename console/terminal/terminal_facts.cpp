// The terminal's facts. The terminfo database is read through ncurses' low-level library
// (setupterm, tigetstr, tigetnum); the description is freed again at once, as nothing else
// of it is used. term.h defines macros with everyday names (columns, lines), so it is kept to
// this one function's file.
#include "console/terminal_facts.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <curses.h>
#include <term.h>

namespace korva::console {
namespace {

bool has_string(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && value[0] != '\0';
}

bool set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// The name of the locale's character type, as the C library takes it: the first of LC_ALL,
// LC_CTYPE and LANG that is set; none when none is.
const char* locale_name(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* name : {lc_all, lc_ctype, lang}) {
        if (set(name)) {
            return name;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<TerminalDescription> read_terminal_description(const char* term) {
    if (!set(term)) {
        return std::nullopt;
    }
    int status = 0;
    // No descriptor is needed: the description is only read, never used to draw; -1 keeps
    // setupterm from asking a terminal for its size.
    if (setupterm(term, -1, &status) != OK || status != 1) {
        return std::nullopt;
    }
    TerminalDescription d;
    const char* cup = tigetstr("cup");
    d.ansi_cursor_address = cup != nullptr && cup != reinterpret_cast<const char*>(-1) &&
                            std::strncmp(cup, "\x1b[", 2) == 0;
    d.alternate_screen = has_string("smcup") && has_string("rmcup");
    d.hides_cursor = has_string("civis") && has_string("cnorm");
    d.switches_autowrap = has_string("rmam") && has_string("smam");
    d.autowraps = tigetflag("am") > 0;
    d.wraps_late = tigetflag("xenl") > 0;
    const int colours = tigetnum("colors");
    d.colours = colours > 0 && has_string("setaf") && has_string("setab") ? colours : 0;
    d.scrolls_region = has_string("csr") && has_string("ri") && has_string("ind");
    d.bold = has_string("bold") && has_string("sgr0");
    d.reverse = has_string("rev") && has_string("sgr0");
    del_curterm(cur_term);
    cur_term = nullptr;
    return d;
}

// A name is language_territory.codeset@modifier; a codeset alone ("UTF-8", which macOS sends
// over ssh as LC_CTYPE) names it too.
bool locale_name_is_utf8(std::string_view name) {
    const std::size_t dot = name.find('.');
    std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string lower;
    for (const char c : codeset) {
        if (c != '-' && c != '_') {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return lower == "utf8";
}

Charset choose_charset(const char* installed_codeset, const char* lc_all, const char* lc_ctype,
                       const char* lang) {
    if (installed_codeset != nullptr) {
        return std::strcmp(installed_codeset, "UTF-8") == 0 ||
                       std::strcmp(installed_codeset, "utf8") == 0
                   ? Charset::utf8
                   : Charset::ascii;
    }
    const char* const name = locale_name(lc_all, lc_ctype, lang);
    return name != nullptr && locale_name_is_utf8(name) ? Charset::utf8 : Charset::ascii;
}

std::optional<TerminalFacts> facts_for(const std::optional<TerminalDescription>& description,
                                       const char* no_color, Charset charset) {
    if (!description || !description->ansi_cursor_address) {
        return std::nullopt;
    }
    TerminalFacts facts;
    facts.charset = charset;
    facts.alternate_screen = description->alternate_screen;
    facts.hides_cursor = description->hides_cursor;
    facts.switches_autowrap = description->switches_autowrap;
    facts.scrolls_region = description->scrolls_region;
    facts.corner_safe =
        description->switches_autowrap || !description->autowraps || description->wraps_late;
    facts.colours = set(no_color)                ? Colours::none
                    : description->colours >= 16 ? Colours::sixteen
                    : description->colours >= 8  ? Colours::eight
                                                 : Colours::none;
    // A terminal without colours shows a screen's emphasis as bold and reverse, where it has
    // them; one with colours that the user turned off (NO_COLOR) is left plain.
    if (description->colours < 8) {
        facts.bold = description->bold;
        facts.reverse = description->reverse;
    }
    return facts;
}

LocaleCharset locale_charset_from_environment() {
    const char* const lc_all = std::getenv("LC_ALL");
    const char* const lc_ctype = std::getenv("LC_CTYPE");
    const char* const lang = std::getenv("LANG");
    // A locale whose name says UTF-8 gives UTF-8 whether it is installed or not, so its files
    // are not loaded for that: loading them is a good part of the time before the first frame.
    if (const char* name = locale_name(lc_all, lc_ctype, lang);
        name != nullptr && locale_name_is_utf8(name)) {
        return {};
    }
    // The locale's codeset, and the characters of a single-byte set, are looked up with the
    // user's locale in force for a moment; the program's own locale is put back so nothing
    // else (number formatting, say) changes.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    std::string codeset;
    LocaleCharset charset;
    const bool installed = std::setlocale(LC_CTYPE, "") != nullptr;
    if (installed) {
        const char* name = nl_langinfo(CODESET);
        codeset = name != nullptr ? name : "";
        if (MB_CUR_MAX == 1) {
            HighHalf high{};
            bool any = false;
            for (int byte = 0x80; byte <= 0xFF; ++byte) {
                const char c = static_cast<char>(byte);
                wchar_t ch = 0;
                std::mbstate_t state{};
                if (std::mbrtowc(&ch, &c, 1, &state) == 1) {
                    high[byte - 0x80] = static_cast<char32_t>(ch);
                    any = true;
                }
            }
            // ASCII itself (the C locale) has no upper half: typed text is then taken as the
            // UTF-8 most terminals send.
            if (any) {
                charset.single_byte = high;
            }
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    charset.output = choose_charset(installed ? codeset.c_str() : nullptr, lc_all, lc_ctype, lang);
    if (charset.output == Charset::utf8) {
        charset.single_byte.reset();
    }
    return charset;
}

std::optional<TerminalFacts> terminal_facts_from_environment(Charset charset) {
    return facts_for(read_terminal_description(std::getenv("TERM")), std::getenv("NO_COLOR"),
                     charset);
}

}  // namespace korva::console
