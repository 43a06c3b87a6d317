/*
 * Parses a date from text into a Date. parseDate trims the text, tries the numeric ISO 8601 or
 * EXIF form, then the RFC 1123 form, and keeps the result only when validDate finds every field in
 * range. Both parsers take their Cursor by value, so each starts at the text's beginning whatever
 * the other consumed. Each parser must reach the end of the text to succeed, so trailing words
 * make it fail. Offsets are minutes east of UTC and stay empty when the text names no zone.
 */
#include "engine/metadata/PngDate.h"
#include "engine/Text.h"

#include <array>
#include <string>

namespace orvane::png {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text)
        : text_(text) {}

    // Reads at most digitsMax digits and succeeds with at least digitsMin. The cursor stays past
    // the digits even on failure: number(4, 4) on "20231" yields 2023 and leaves "1".
    bool number(int digitsMin, int digitsMax, int& value) {
        int n = 0;
        value = 0;
        while (n < digitsMax && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_++] - '0');
            ++n;
        }
        return n >= digitsMin;
    }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Reads ASCII letters only, so "Mon," yields "Mon" and a digit yields an empty word.
    std::string_view word() {
        const std::size_t from = at_;
        while (at_ < text_.size() && ((text_[at_] >= 'A' && text_[at_] <= 'Z') ||
                                      (text_[at_] >= 'a' && text_[at_] <= 'z'))) {
            ++at_;
        }
        return text_.substr(from, at_ - from);
    }
    void spaces() {
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
        }
    }
    bool atEnd() const { return at_ == text_.size(); }
    std::size_t at() const { return at_; }
    void rewind(std::size_t at) { at_ = at; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// "+hhmm", "+hh:mm", "Z", "GMT" and the other names RFC 822 gives; nothing at all is no offset.
bool readOffset(Cursor& c, std::optional<int>& offset) {
    if (c.atEnd()) {
        return true;
    }
    const bool east = c.take('+');
    if (east || c.take('-')) {
        int hours = 0;
        int minutes = 0;
        if (!c.number(2, 2, hours)) {
            return false;
        }
        // The colon is optional, so "+0530" and "+05:30" both give 330, and "-0800" gives -480.
        c.take(':');
        if (!c.number(2, 2, minutes) || hours > 14 || minutes > 59) {
            return false;
        }
        offset = (east ? 1 : -1) * (hours * 60 + minutes);
        return true;
    }
    // Any other text is read as a zone name and compared without regard to case, so "gmt" matches.
    // An unknown name makes the whole date fail.
    const std::string_view name = c.word();
    static constexpr std::pair<std::string_view, int> zones[] = {
        {"Z", 0},      {"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"EST", -300}, {"EDT", -240},
        {"CST", -360}, {"CDT", -300}, {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420},
    };
    for (const auto& [zone, minutes] : zones) {
        if (text::asciiLowered(name) == text::asciiLowered(zone)) {
            offset = minutes;
            return true;
        }
    }
    return false;
}

bool validDate(const Date& d) {
    // February is listed with 29 days and loses one in a common year. 1900 is divisible by 100 but
    // not by 400, so 1900-02-29 fails while 2000-02-29 passes. A second of 60 is rejected.
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= days[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) && d.hour <= 23 &&
           d.minute <= 59 && d.second <= 59;
}

// ISO 8601 and EXIF's form: year, month, day, then the time after "T" or a space.
std::optional<Date> numericDate(Cursor c) {
    Date d;
    if (!c.number(4, 4, d.year)) {
        return std::nullopt;
    }
    // Month and day must use the same separator: "2023:05:01" and "2023-05-01" pass, while
    // "2023-05:01" fails.
    const char separator = c.take('-') ? '-' : (c.take(':') ? ':' : 0);
    if (!separator || !c.number(2, 2, d.month) || !c.take(separator) || !c.number(2, 2, d.day) ||
        !(c.take('T') || c.take(' ')) || !c.number(2, 2, d.hour) || !c.take(':') ||
        !c.number(2, 2, d.minute)) {
        return std::nullopt;
    }
    // Seconds are optional. A fraction after them, of 1 to 9 digits, is read and then discarded.
    if (c.take(':')) {
        if (!c.number(2, 2, d.second)) {
            return std::nullopt;
        }
        int fraction = 0;
        if (c.take('.') && !c.number(1, 9, fraction)) {
            return std::nullopt;
        }
    }
    c.spaces();
    if (!readOffset(c, d.offset)) {
        return std::nullopt;
    }
    c.spaces();
    return c.atEnd() ? std::optional(d) : std::nullopt;
}

// RFC 1123: an optional weekday, the day, the month's English abbreviation, the year, the time
// and a zone.
std::optional<Date> rfcDate(Cursor c) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Date d;
    const std::size_t start = c.at();
    // Any word followed by a comma is taken as the weekday without checking its name. Otherwise
    // the cursor goes back, so the day is read from the start.
    if (c.word().empty() || !c.take(',')) {
        c.rewind(start); // no weekday
    }
    c.spaces();
    if (!c.number(1, 2, d.day)) {
        return std::nullopt;
    }
    c.spaces();
    const std::string_view month = c.word();
    // Only a whole-word match, ignoring case, sets the month, so "may" gives 5 and "March" gives
    // none.
    for (int i = 0; i < 12; ++i) {
        if (text::asciiLowered(month) == text::asciiLowered(months[i])) {
            d.month = i + 1;
        }
    }
    c.spaces();
    // The year needs exactly four digits. For example, "Mon, 01 May 2023 12:30:00 GMT" gives
    // 2023-05-01 12:30:00 with offset 0.
    if (d.month == 0 || !c.number(4, 4, d.year)) {
        return std::nullopt;
    }
    c.spaces();
    if (!c.number(2, 2, d.hour) || !c.take(':') || !c.number(2, 2, d.minute)) {
        return std::nullopt;
    }
    if (c.take(':') && !c.number(2, 2, d.second)) {
        return std::nullopt;
    }
    c.spaces();
    if (!readOffset(c, d.offset)) {
        return std::nullopt;
    }
    c.spaces();
    return c.atEnd() ? std::optional(d) : std::nullopt;
}

} // namespace

std::optional<Date> parseDate(std::string_view text) {
    // Only spaces and tabs are trimmed at the front, so a leading newline makes both parsers fail.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    auto date = numericDate(Cursor(text));
    if (!date) {
        date = rfcDate(Cursor(text));
    }
    return date && validDate(*date) ? date : std::nullopt;
}

} // namespace orvane::png
