/*
 * Evaluates the bracketed expressions in report texts. expand hands each text, or each line of it
 * when empty lines are dropped, to expandCounting. That function finds every "[...]", has evaluate
 * read it through Parser, and writes the result with the context's date format or with reportText.
 * Parser is a recursive-descent reader (sum over product over factor). It reads fields through
 * ctx.field, calls functions through ctx.function and then ReportFunctions::call, and asks
 * ctx.variable for names last. Every reading error is thrown through fail and becomes "[error:
 * ...]" text in expandCounting.
 */
#include "MemTableModel.h"
#include "ReportData.h"
#include "ReportFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <stdexcept>

namespace {

// Every reading error leaves through here as std::runtime_error; expandCounting catches it and
// prints its message in place of the expression.
[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

// Decides whether "+" adds or joins texts: Bool, text and date values count as non-numeric, so 'No
// ' + 5 joins the two printed texts.
bool numeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Recursive-descent reader of one expression.
class Parser {
public:
    // Holds references to the text and the context only, so a Parser must not outlive them;
    // evaluate uses it as a temporary for exactly that reason.
    Parser(const QString& text, const ReportExpression::Context& c) : s(text), ctx(c) {}

    // The whole expression must be used up; for "1 2" the sum stops before "2" and the error shows
    // up to ten of the characters left over.
    QVariant run() {
        QVariant v = sum();
        skip();
        if (pos < s.size())
            fail(QStringLiteral("unexpected '%1'").arg(s.mid(pos, 10)));
        return v;
    }

private:
    void skip() {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    // Skips white space before looking, so every token may have spaces in front of it.
    bool eat(QChar c) {
        skip();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    void expect(QChar c) {
        if (!eat(c))
            fail(QStringLiteral("'%1' expected").arg(c));
    }

    // Left-associative, so 5 - 2 - 1 gives 2. Only "+" keeps text; "-" always works on doubles,
    // and values that do not convert count as 0.
    QVariant sum() {
        QVariant v = product();
        for (;;) {
            if (eat(u'+')) {
                const QVariant r = product();
                v = numeric(v) && numeric(r)
                        ? QVariant(v.toDouble() + r.toDouble())
                        : QVariant(reportText(v, ctx.locale) + reportText(r, ctx.locale));
            } else if (eat(u'-')) {
                v = v.toDouble() - product().toDouble();
            } else {
                return v;
            }
        }
    }

    // Binds tighter than sum, so 1 + 2 * 3 gives 7; both operands become doubles.
    QVariant product() {
        QVariant v = factor();
        for (;;) {
            if (eat(u'*'))
                v = v.toDouble() * factor().toDouble();
            else if (eat(u'/'))
                v = v.toDouble() / factor().toDouble();
            else
                return v;
        }
    }

    // Besides letters and digits, '_' and '#' are accepted, so "Page#" and "TotalPages#" are read
    // as one name.
    QString identifier() {
        skip();
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_' || s[pos] == u'#'))
            ++pos;
        if (pos == start)
            fail(QStringLiteral("name expected"));
        return s.mid(start, pos - start);
    }

    // Called after the opening quote has been consumed; a doubled quote stands for one, so 'it''s'
    // gives it's.
    QString quotedText(QChar quote) {
        QString out;
        for (;;) {
            if (pos >= s.size())
                fail(QStringLiteral("unterminated text"));
            if (s[pos] == quote) {
                if (pos + 1 < s.size() && s[pos + 1] == quote) {
                    out += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                return out;
            }
            out += s[pos++];
        }
    }

    // The field name may be written in double quotes or bare. Without a field callback the value
    // is an invalid QVariant, which prints as nothing.
    QVariant fieldOf(const QString& dataset) {
        expect(u'.');
        skip();
        QString field;
        if (eat(u'"'))
            field = quotedText(u'"');
        else
            field = identifier();
        return ctx.field ? ctx.field(dataset, field) : QVariant();
    }

    // One value: a bracketed sum, a negated factor, a 'text', a <dataset.field>, a number, or a
    // name.
    QVariant factor() {
        skip();
        if (pos >= s.size())
            fail(QStringLiteral("value expected"));
        const QChar c = s[pos];
        if (c == u'(') {
            ++pos;
            QVariant v = sum();
            expect(u')');
            return v;
        }
        // Unary minus takes one factor only, so -2 * 3 reads as (-2) * 3, and the result is always
        // a double.
        if (c == u'-') {
            ++pos;
            return -factor().toDouble();
        }
        if (c == u'\'') {
            ++pos;
            return quotedText(u'\'');
        }
        if (c == u'<') {
            ++pos;
            const QString dataset = identifier();
            QVariant v = fieldOf(dataset);
            expect(u'>');
            return v;
        }
        // Only digits and dots are read, with no exponent; "1.2.3" does not convert and gives "bad
        // number".
        if (c.isDigit()) {
            const qsizetype start = pos;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == u'.'))
                ++pos;
            bool ok = false;
            const double d = s.mid(start, pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad number"));
            return d;
        }
        const QString name = identifier();
        skip();
        // The dot is left in place because fieldOf expects it.
        if (pos < s.size() && s[pos] == u'.')
            return fieldOf(name);
        if (eat(u'(')) {
            QList<QVariant> args;
            // Each argument is a full sum, so calls may nest and may hold calculations.
            if (!eat(u')')) {
                do
                    args << sum();
                while (eat(u','));
                expect(u')');
            }
            // The context's function is asked first, so it can replace a built-in function of the
            // same name. A built-in given too few arguments also answers nothing and ends as
            // "unknown function".
            std::optional<QVariant> r = ctx.function ? ctx.function(name, args) : std::nullopt;
            if (!r)
                r = ReportFunctions::call(name, args, ctx.locale);
            if (!r)
                fail(QStringLiteral("unknown function %1").arg(name));
            return *r;
        }
        // Keywords are compared without case and come before the variables, so a variable named
        // Page or Date is never reached.
        const QString up = name.toUpper();
        if (up == u"TRUE")
            return true;
        if (up == u"FALSE")
            return false;
        if (up == u"PAGE" || up == u"PAGE#")
            return ctx.page;
        if (up == u"TOTALPAGES" || up == u"TOTALPAGES#")
            return ctx.totalPages;
        if (up == u"DATE")
            return QDate::currentDate();
        if (up == u"TIME")
            return QTime::currentTime();
        if (ctx.variable)
            if (std::optional<QVariant> v = ctx.variable(name))
                return *v;
        fail(QStringLiteral("unknown name %1").arg(name));
    }

    const QString& s;
    const ReportExpression::Context& ctx;
    qsizetype pos = 0;
};

} // namespace

QVariant ReportExpression::evaluate(const QString& expression, const Context& context) {
    return Parser(expression, context).run();
}

namespace {

// The text with each expression replaced; counts the expressions met and those that printed something.
QString expandCounting(const QString& text, const ReportExpression::Context& context, int& expressions,
                       int& printed) {
    // Text outside the brackets is copied unchanged. A "[" with no matching "]" is copied as it
    // stands, together with the rest of the text.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        // The matching "]": brackets inside quoted texts do not count.
        qsizetype depth = 0, close = -1;
        QChar quote;
        // The scan starts at the "[" itself, so depth is 1 there; "[a[b]]" closes at the outer
        // "]".
        for (qsizetype k = open; k < text.size() && close < 0; ++k) {
            const QChar ch = text[k];
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == u'\'' || ch == u'"') {
                quote = ch;
            } else if (ch == u'[') {
                ++depth;
            } else if (ch == u']' && --depth == 0) {
                close = k;
            }
        }
        if (close < 0) {
            out += text.mid(open);
            break;
        }
        ++expressions;
        const qsizetype before = out.size();
        try {
            const QString expression = text.mid(open + 1, close - open - 1);
            const QVariant value = ReportExpression::evaluate(expression, context);
            // A result field printed as it stands shows the devices' "no value" (-1000) as nothing; inside a
            // calculation or a function call the value stays -1000 (the functions print it as "---").
            static const QRegularExpression plainField(QStringLiteral(
                "^\\s*<?\\s*[A-Za-z_][A-Za-z0-9_#]*\\s*\\.\\s*\"?([A-Za-z0-9_]+)\"?\\s*>?\\s*$"));
            // Group 1 captures the field name of an expression that is nothing but one field
            // reference. Only then may isNoValueResult suppress the value.
            const QRegularExpressionMatch plain = plainField.match(expression);
            if (plain.hasMatch() && isNoValueResult(plain.capturedView(1), value)) {
                // printed as nothing
            } else if (!context.dateFormat.isEmpty() && value.typeId() == QMetaType::QDate)
                out += context.locale.toString(value.toDate(), context.dateFormat);
            else if (!context.dateFormat.isEmpty() && value.typeId() == QMetaType::QTime)
                out += context.locale.toString(value.toTime(), context.dateFormat);
            else if (!context.dateFormat.isEmpty() && value.typeId() == QMetaType::QDateTime)
                out += context.locale.toString(value.toDateTime(), context.dateFormat);
            else
                out += reportText(value, context.locale, context.decimals);
        } catch (const std::exception& e) {
            out += QStringLiteral("[error: %1]").arg(QString::fromUtf8(e.what()));
        }
        // "Printed" means the output grew. An expression that yields empty text or a suppressed
        // value does not count, while an error message does.
        if (out.size() > before)
            ++printed;
        i = close + 1;
    }
    return out;
}

} // namespace

// Without dropEmptyLines the whole text is expanded at once, so an expression may span lines.
QString ReportExpression::expand(const QString& text, const Context& context) {
    int expressions = 0, printed = 0;
    if (!context.dropEmptyLines)
        return expandCounting(text, context, expressions, printed);
    QStringList lines;
    // Each line is expanded on its own. "Ende: [Data.End]" with an empty End is dropped, while a
    // line with no expressions is always kept. An expression broken across lines stays unexpanded
    // in this mode.
    for (const QString& line : text.split(u'\n')) {
        expressions = printed = 0;
        const QString shown = expandCounting(line, context, expressions, printed);
        if (expressions == 0 || printed > 0)
            lines << shown;
    }
    return lines.join(u'\n');
}
