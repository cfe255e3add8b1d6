/*
 * Turns typed arithmetic into a double by recursive descent. evaluate strips the spaces and hands
 * the text to an Evaluator, whose expression, term and factor call one another downward, each
 * computing its value while it reads instead of building a tree. They share one read position and
 * one parenthesis depth, and an empty optional travels up through the levels as soon as one of
 * them fails.
 */
#include "model/Expression.h"

#include "platform/Numbers.h"

#include <QString>

#include <cmath>

namespace kestrova {

namespace {

// Recursive descent over the text with the spaces removed. Each level reads
// from the shared position; any failure makes the whole evaluation fail.
class Evaluator {
public:
    explicit Evaluator(QString text) : s(std::move(text)) {}

    std::optional<double> run() {
        std::optional<double> v = expression();
        // In "2)" the descent stops at the parenthesis with the value 2; the position check is
        // what rejects the leftover text.
        if (!v || pos != s.size()) return std::nullopt;
        return v;
    }

private:
    // Deep enough for anything typed; shallow enough for any thread's stack.
    static constexpr int maxDepth = 1000;

    QString s;
    qsizetype pos = 0;
    int depth = 0;

    bool at(char16_t c) const { return pos < s.size() && s[pos] == c; }

    std::optional<double> expression() {
        std::optional<double> v = term();
        if (!v) return std::nullopt;
        // Folding into v keeps the left association: "10-4-3" becomes 6, then 3.
        while (at(u'+') || at(u'-')) {
            const bool minus = s[pos++] == u'-';
            std::optional<double> rhs = term();
            if (!rhs) return std::nullopt;
            *v = minus ? *v - *rhs : *v + *rhs;
        }
        return v;
    }

    std::optional<double> term() {
        std::optional<double> v = factor();
        if (!v) return std::nullopt;
        while (at(u'*') || at(u'/')) {
            const bool divide = s[pos++] == u'/';
            std::optional<double> rhs = factor();
            if (!rhs) return std::nullopt;
            // The zero test also catches -0, so "6/-0*2" skips the division and gives 12.
            if (!divide)
                *v *= *rhs;
            else if (*rhs != 0)
                *v /= *rhs;
        }
        return v;
    }

    std::optional<double> factor() {
        double sign = 1;
        while (at(u'+') || at(u'-'))
            if (s[pos++] == u'-') sign = -sign;
        if (at(u'(')) {
            // Signs are read in a loop, so only parentheses recurse and count. A failing return
            // may leave depth raised, since the whole evaluation ends with it.
            if (++depth > maxDepth) return std::nullopt;
            ++pos;
            std::optional<double> v = expression();
            --depth;
            if (!v || !at(u')')) return std::nullopt;
            ++pos;
            return sign * *v;
        }
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isNumber() || s[pos] == u'.'))
            ++pos;
        if (pos == start) return std::nullopt;
        const QStringView run = QStringView(s).mid(start, pos - start);
        std::optional<double> v = parseDouble(run);
        if (!v && isTinyDecimal(run)) v = 0.0;
        if (!v) return std::nullopt;
        return sign * *v;
    }

    // A well-formed decimal whose integer part is zero: the only kind of
    // run that can fail conversion by underflowing, which means 0.
    static bool isTinyDecimal(QStringView run) {
        // "0.001" and "0." pass; a lone "." fails the size test and "1.5" the integer part test.
        const qsizetype dot = run.indexOf(u'.');
        if (dot < 0 || run.indexOf(u'.', dot + 1) >= 0 || run.size() < 2) return false;
        for (qsizetype i = 0; i < run.size(); ++i) {
            const char16_t c = run[i].unicode();
            if (i != dot && (c < u'0' || c > u'9')) return false;
            if (i < dot && c != u'0') return false;
        }
        return true;
    }
};

} // namespace

std::optional<double> evaluate(QStringView text) {
    QString s = text.toString();
    s.remove(u' ');
    std::optional<double> v = Evaluator(std::move(s)).run();
    // Finite operands can still overflow to infinity in a product or sum.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

} // namespace kestrova
