/*
 * Scanner walks the text, skipping white space and commas, and hands out single characters and
 * numbers. parse keeps a current command and, on each turn, reads the numbers that command needs.
 * A run of numbers without a letter therefore repeats the command, and after a move it repeats as
 * a line. Any read that fails breaks the loop, and the path built so far is returned.
 */
#include "design/SvgPath.h"

#include <QString>
#include <array>
#include <optional>

namespace orvane::design::SvgPath {
namespace {

class Scanner {
public:
    explicit Scanner(QStringView text)
        : text_(text) {}

    bool atEnd() {
        skipSeparators();
        return at_ >= text_.size();
    }

    // Callers check atEnd first; at the end this would index past the text.
    QChar next() {
        skipSeparators();
        return text_[at_++];
    }

    // Undoes only the character taken by next; the separators skipped before it are skipped again
    // on the next read.
    void back() { --at_; }

    // A plain decimal number: optional sign, digits, optional fraction, optional exponent.
    std::optional<double> number() {
        skipSeparators();
        const qsizetype start = at_;
        // i scans ahead and at_ moves only on success, so a failed read consumes nothing.
        qsizetype i = at_;
        if (i < text_.size() && (text_[i] == u'+' || text_[i] == u'-')) {
            ++i;
        }
        const qsizetype wholeStart = i;
        while (i < text_.size() && isDigit(text_[i])) {
            ++i;
        }
        bool digits = i > wholeStart;
        if (i < text_.size() && text_[i] == u'.') {
            const qsizetype fractionStart = ++i;
            while (i < text_.size() && isDigit(text_[i])) {
                ++i;
            }
            digits = digits || i > fractionStart;
        }
        // A bare sign or point, such as "-.", is no number. A second point ends a number, so
        // "0.5.5" reads as 0.5 and .5.
        if (!digits) {
            return std::nullopt;
        }
        // An exponent is taken only with digits. "2e" reads 2 and leaves "e", which parse takes as
        // an unknown command and stops.
        if (i < text_.size() && (text_[i] == u'e' || text_[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < text_.size() && (text_[j] == u'+' || text_[j] == u'-')) {
                ++j;
            }
            const qsizetype exponentStart = j;
            while (j < text_.size() && isDigit(text_[j])) {
                ++j;
            }
            if (j > exponentStart) {
                i = j;
            }
        }
        bool ok = false;
        const double value = text_.mid(start, i - start).toString().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        at_ = i;
        return value;
    }

private:
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    void skipSeparators() {
        while (at_ < text_.size() && (text_[at_].isSpace() || text_[at_] == u',')) {
            ++at_;
        }
    }

    QStringView text_;
    qsizetype at_ = 0;
};

// Reads exactly N numbers or none. Numbers read before a missing one stay consumed, but parse
// stops at that point anyway.
template <std::size_t N>
std::optional<std::array<double, N>> numbers(Scanner& scanner) {
    std::array<double, N> values{};
    for (double& value : values) {
        const auto read = scanner.number();
        if (!read) {
            return std::nullopt;
        }
        value = *read;
    }
    return values;
}

} // namespace

QPainterPath parse(QStringView data) {
    QPainterPath path;
    Scanner scanner(data);
    // Starting as a move lets data without a leading letter work: "10 20 30 40" moves to 10,20 and
    // then draws a line to 30,40.
    QChar command = u'M';
    while (!scanner.atEnd()) {
        const QChar c = scanner.next();
        // Letters are case-sensitive. Lowercase l, m or q falls to the final branch and stops the
        // reading.
        if (c.isLetter()) {
            command = c;
        } else {
            // Puts the digit, sign or point back for number(). Any other character then fails as a
            // number and stops the reading.
            scanner.back();
            // Numbers after a close cannot be used: stop rather than close again forever.
            if (command == u'Z' || command == u'z') {
                break;
            }
        }
        if (command == u'M') {
            const auto p = numbers<2>(scanner);
            if (!p) {
                break;
            }
            path.moveTo((*p)[0], (*p)[1]);
            command = u'L';
        } else if (command == u'L') {
            const auto p = numbers<2>(scanner);
            if (!p) {
                break;
            }
            path.lineTo((*p)[0], (*p)[1]);
        } else if (command == u'Q') {
            const auto p = numbers<4>(scanner);
            if (!p) {
                break;
            }
            path.quadTo((*p)[0], (*p)[1], (*p)[2], (*p)[3]);
        } else if (command == u'Z' || command == u'z') {
            // Reads no numbers, so the next turn needs a letter.
            path.closeSubpath();
        } else {
            break;
        }
    }
    return path;
}

} // namespace orvane::design::SvgPath
