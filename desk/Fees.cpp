/*
 * Parses typed amounts and readings leniently, formats money and unit prices, spells totals in
 * Chinese capital numerals, and recomputes a receipt form's metered amounts and total. A reading
 * change works out consumption, then OnPriceChanged works out the item amount, then RecomputeTotal
 * works out the total and its words. Each step writes its result back into the form's text fields,
 * which FieldsOf reaches by pointer. Parsing reads only a leading number and yields 0 when no
 * digit is found.
 */
#include "desk/Fees.h"

#include <cmath>
#include <cstdlib>

namespace {

// ParseLeading's result: value has the sign applied, and decimals counts every digit typed after
// the point, including those past the mantissa's 18-digit cap.
struct ParsedNumber {
    double value = 0;
    int decimals = 0;     // digits after the decimal point
    bool found = false;   // at least one digit
};

// Skips leading blanks and one sign; returns the index of the first digit.
qsizetype SkipBlanksAndSign(QStringView t, bool& negative)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n'))
        ++i;
    negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    return i;
}

ParsedNumber ParseLeading(QStringView t)
{
    ParsedNumber r;
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(t, negative);
    const qsizetype n = t.size();
    quint64 mantissa = 0;
    int digits = 0;          // significant digits collected in mantissa
    int dropped = 0;         // integer digits beyond the mantissa's reach
    bool point = false;
    int decimals = 0;
    // begin is past the sign, so the strtod fallback sees only digits and the point, and the sign
    // is applied at the end.
    const qsizetype begin = i;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            r.found = true;
            if (digits < 18) {
                mantissa = mantissa * 10 + (c - u'0');
                // Leading zeros leave mantissa at zero and do not use up the 18 significant
                // digits, though after the point they still count as decimals.
                if (mantissa)
                    ++digits;
                if (point)
                    ++decimals;
            } else if (!point) {
                ++dropped;
            }
            if (point)
                ++r.decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!r.found)
        return r;
    double v;
    // Below 2^53 the mantissa and the power of ten are exact doubles, so one division is correctly
    // rounded: "  -12.50x" gives mantissa 1250, decimals 2, 1250/100 = 12.5, value -12.5.
    // Otherwise strtod reparses the scanned text.
    if (mantissa < (quint64(1) << 53) && dropped == 0 && decimals <= 22) {
        static const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        v = double(mantissa) / pow10[decimals];   // exact operands: correctly rounded
    } else {
        const QByteArray latin = t.mid(begin, i - begin).toLatin1();
        v = std::strtod(latin.constData(), nullptr);
    }
    r.value = negative ? -v : v;
    return r;
}

} // namespace

double ReadNumber(QStringView text)
{
    return ParseLeading(text).value;
}

qint64 ReadInteger(QStringView t)
{
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(t, negative);
    const qsizetype n = t.size();
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        // Once v reaches this bound another digit could overflow qint64, so later digits are
        // skipped and the value stays as read so far.
        if (v < 922337203685477580LL)
            v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

QString FormatMoney(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    // A tiny nudge so that halves of a cent held as 0.00499999... in binary
    // round up as the cashier expects.
    const double cents = std::floor(std::fabs(value) * 100.0 + 0.5 + 1e-6);
    // Values under half a cent, of either sign, give "0.00" with no minus sign.
    if (cents == 0)
        return QStringLiteral("0.00");
    // Cents are split into whole units and a two-digit fraction written digit by digit, e.g. 2.675
    // gives cents 268 and "2.68".
    const double whole = std::floor(cents / 100.0);
    const int frac = int(cents - whole * 100.0);
    QString s = QString::number(whole, 'f', 0);
    s += QLatin1Char('.');
    s += QChar(u'0' + frac / 10);
    s += QChar(u'0' + frac % 10);
    return value < 0 ? QLatin1Char('-') + s : s;
}

QString FormatUnitPrice(const QString& typed)
{
    const ParsedNumber p = ParseLeading(typed);
    // Keeps the typed number of decimals within 2 to 4: "3" gives "3.00", "1.23456" gives
    // "1.2346".
    const int decimals = std::clamp(p.decimals, 2, 4);
    const double scale = std::pow(10.0, decimals);
    double v = std::floor(std::fabs(p.value) * scale + 0.5 + 1e-6) / scale;
    // The sign is restored only for a nonzero result, so a tiny negative price prints without a
    // minus.
    if (p.value < 0 && v != 0)
        v = -v;
    return QString::number(v, 'f', decimals);
}

QString AmountInWords(double value)
{
    // Digits by value, place units by position counted from the units digit (万 at 4, 亿 at 8), and
    // the words for no cents, jiao and fen.
    static const QString D = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString P = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟");
    static const QString F = QStringLiteral("整角分");

    QString s = FormatMoney(value);
    QString sign;
    if (s.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("负");
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString intDigits = s.left(point);
    // More integer digits than there are place units yields an empty string.
    if (intDigits.size() > P.size())
        return QString();

    QString r;
    bool zeroPending = false;
    bool groupPending = false;
    const qsizetype count = intDigits.size();
    // Walks digits from least significant. zeroPending puts a single 零 before the next nonzero
    // higher digit, and groupPending adds 万 or 亿 to the next nonzero digit when the group's own
    // digit was zero: 100000 gives 壹拾万, 1005 gives 壹仟零伍.
    for (qsizetype j = 0; j < count; ++j) {
        const int d = intDigits[count - 1 - j].unicode() - u'0';
        const bool groupPlace = j % 4 == 0;
        if (groupPlace && j > 0)
            groupPending = true;
        if (d == 0) {
            if (!groupPlace)
                zeroPending = true;
            continue;
        }
        QString piece = D[d];
        if (j > 0) {
            piece += P[j];
            if (!groupPlace && groupPending)
                piece += P[4 * (j / 4)];
            // The unit of a 万 or 亿 digit already names its group, so a higher
            // digit of the same group must not name it again.
            groupPending = false;
        }
        if (zeroPending) {
            if (!r.isEmpty())
                piece += D[0];
            zeroPending = false;
        }
        r = piece + r;
    }
    r += P[0];
    const int t = s[point + 1].unicode() - u'0';
    const int h = s[point + 2].unicode() - u'0';
    // Zero cents add 整. A zero jiao with a nonzero fen writes 零 between, so 5.05 gives 伍元零伍分.
    if (t == 0 && h == 0) {
        r += F[0];
    } else {
        r += D[t];
        if (t != 0)
            r += F[1];
        if (h != 0) {
            r += D[h];
            r += F[2];
        }
    }
    return sign + r;
}

// Returns pointers into f; any item other than Water or Elec maps to the third row.
MeteredFields FieldsOf(ReceiptForm& f, MeteredItem item)
{
    switch (item) {
    case MeteredItem::Water:
        return {&f.waterLast, &f.waterThis, &f.waterUsed, &f.waterPrice, &f.waterAmount};
    case MeteredItem::Elec:
        return {&f.elecLast, &f.elecThis, &f.elecUsed, &f.elecPrice, &f.elecAmount};
    case MeteredItem::Third:
        break;
    }
    return {&f.thirdLast, &f.thirdThis, &f.thirdUsed, &f.thirdPrice, &f.thirdAmount};
}

void OnReadingChanged(ReceiptForm& form, MeteredItem item)
{
    const MeteredFields m = FieldsOf(form, item);
    *m.last = m.last->trimmed();
    *m.thisReading = m.thisReading->trimmed();
    // Consumption is recomputed only when both readings are present, and is written with two
    // decimals through FormatMoney.
    if (!m.last->isEmpty() && !m.thisReading->isEmpty())
        *m.used = FormatMoney(ReadNumber(*m.thisReading) - ReadNumber(*m.last));
    // With no price, the amount and total are left as they were.
    if (!m.price->isEmpty())
        OnPriceChanged(form, item);
}

void OnPriceChanged(ReceiptForm& form, MeteredItem item)
{
    const MeteredFields m = FieldsOf(form, item);
    *m.amount = FormatMoney(ReadNumber(*m.used) * ReadNumber(*m.price));
    RecomputeTotal(form);
}

namespace {
QString RoundedTotal(double sum)
{
    // The fraction is dropped toward zero after adding a half. A sum of cents
    // that is exactly a half in decimal may come out a hair below it in
    // binary (5156.50 as 5156.4999999999991); the nudge rounds it up as written.
    const double nudge = sum >= 0 ? 1e-6 : 0;
    // static_cast truncates toward zero, so adding 0.5 rounds a nonnegative sum half up.
    return QString::number(static_cast<qint64>(sum + 0.5 + nudge));
}
} // namespace

void RecomputeTotal(ReceiptForm& f)
{
    double sum = 0;
    // Sums nine fields, including the third item's amount, which ApplyItemRowMode sets to 0.0 when
    // the third row is off.
    for (const QString* t : {&f.manageFee, &f.otherFee, &f.cleanFee, &f.depositFee, &f.netFee, &f.rent,
                             &f.thirdAmount, &f.elecAmount, &f.waterAmount})
        sum += ReadNumber(*t);
    f.total = f.round ? RoundedTotal(sum) : FormatMoney(sum);
    f.totalWords = AmountInWords(ReadNumber(f.total));
}

void ApplyRoundingClicked(ReceiptForm& f)
{
    // With rounding on, the shown total is rounded. With rounding off, the fields are summed again
    // so the cents dropped earlier come back.
    if (f.round) {
        f.total = RoundedTotal(ReadNumber(f.total));
        f.totalWords = AmountInWords(ReadNumber(f.total));
    } else {
        RecomputeTotal(f);
    }
}

void ApplyItemRowMode(ReceiptForm& f)
{
    // Item row mode 0 zeroes the third row's readings and amount so they add nothing to the total.
    if (f.itemRowMode == 0) {
        f.thirdLast = QStringLiteral("0.0");
        f.thirdThis = QStringLiteral("0.0");
        f.thirdAmount = QStringLiteral("0.0");
    }
}

QString StepWheelValue(const QString& text, bool up)
{
    const ParsedNumber p = ParseLeading(text);
    double v = p.value;
    if (up) {
        v += 1;
    } else {
        // Stepping down stops at values of 1 or less and returns the text unchanged; stepping up
        // has no limit.
        if (!(v > 1))
            return text;
        v -= 1;
    }
    // Keeps the typed decimals within 1 to 10: "3" steps to "4.0", "2.50" to "3.50".
    return QString::number(v, 'f', std::max(1, std::min(p.decimals, 10)));
}
