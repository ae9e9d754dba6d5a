// Report text as devices receive it, and its way back for the screen (see device.h).
#include <algorithm>
#include <cstdint>

#include "console/cp437.h"
#include "console/device.h"
#include "console/utf8.h"

namespace korva::console {
namespace {

bool passes_as_is(std::uint8_t byte) {
    return byte == '\r' || byte == '\t' || (byte >= 0x20 && byte < 0x7F);
}

std::size_t utf8_length(char32_t ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

}  // namespace

bool goes_out_as_is(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\n' || passes_as_is(static_cast<std::uint8_t>(c));
    });
}

std::string device_text(std::string_view report) {
    std::string out;
    out.reserve(report.size() + report.size() / 16);
    append_device_text(out, report);
    return out;
}

// Runs of bytes that pass as they are are copied whole: a long report is almost all such runs,
// and a byte at a time costs several times more where the string's growth is no inline code
// (the browser build's standard library).
namespace {

template <typename Out>
void append_device_text_to(Out& out, std::string_view report) {
    const char* p = report.data();
    const char* const end = p + report.size();
    while (p != end) {
        const char* const run = p;
        while (p != end && passes_as_is(static_cast<std::uint8_t>(*p))) {
            ++p;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) {
            break;
        }
        const auto byte = static_cast<std::uint8_t>(*p++);
        if (byte == '\n') {
            out.append("\r\n", 2);
        } else {
            std::string glyph;  // at most four bytes: no allocation
            append_utf8(glyph, cp437_to_unicode(byte));
            out.append(glyph.data(), glyph.size());
        }
    }
}

}  // namespace

void append_device_text(std::string& out, std::string_view report) {
    append_device_text_to(out, report);
}

void append_device_text(ReportBuffer& out, std::string_view report) {
    append_device_text_to(out, report);
}

// A cut inside a character falls on one of its continuation bytes; one inside a CR LF falls
// on its LF, and that CR is always the one put before the LF, never one of the report's own.
std::size_t device_bytes_within(std::string_view device, std::size_t device_bytes) {
    std::size_t whole = std::min(device_bytes, device.size());
    if (whole == device.size()) {
        return whole;
    }
    while (whole > 0 && (static_cast<std::uint8_t>(device[whole]) & 0xC0) == 0x80) {
        --whole;
    }
    if (whole > 0 && device[whole] == '\n' && device[whole - 1] == '\r') {
        --whole;
    }
    return whole;
}

std::size_t report_bytes_within(std::string_view report, std::size_t device_bytes) {
    std::size_t used = 0;
    std::size_t count = 0;
    for (const char c : report) {
        const auto byte = static_cast<std::uint8_t>(c);
        const std::size_t length = byte == '\n'         ? 2
                                   : passes_as_is(byte) ? 1
                                                        : utf8_length(cp437_to_unicode(byte));
        if (used + length > device_bytes) {
            break;
        }
        used += length;
        ++count;
    }
    return count;
}

std::string ReportTextDecoder::feed(std::string_view device) {
    std::string text = std::move(held_);
    held_.clear();
    text += device;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte == '\r') {
            if (i + 1 == text.size()) {
                break;  // a CR LF may be split between two pieces
            }
            const bool line_end = text[i + 1] == '\n';
            out += line_end ? '\n' : '\r';
            i += line_end ? 2 : 1;
            continue;
        }
        if (byte < 0x80) {
            out += text[i++];
            continue;
        }
        const Utf8Step step = decode_utf8(std::string_view(text).substr(i));
        if (step.kind == Utf8Step::Kind::incomplete) {
            break;
        }
        const auto code = step.kind == Utf8Step::Kind::character ? unicode_to_cp437(step.character)
                                                                 : std::nullopt;
        out += code ? static_cast<char>(*code) : '?';
        i += step.length;
    }
    held_ = text.substr(i);
    return out;
}

std::string ReportTextDecoder::finish() {
    std::string out;
    for (const char c : held_) {
        out += c == '\r' ? '\r' : '?';  // a lone CR, or the start of a character cut short
    }
    held_.clear();
    return out;
}

}  // namespace korva::console
