#include "receipt/Fees.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QString FormatMoney(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    // A tiny nudge so that halves of a cent held as 0.00499999... in binary
    // round up as the cashier expects.
    const double cents = std::floor(std::fabs(value) * 100.0 + 0.5 + 1e-6);
    if (cents == 0)
        return QStringLiteral("0.00");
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
    const ParsedNumber p = ParseLeadingNumber(typed);
    const int decimals = std::clamp(p.decimals, 2, kUnitPriceDecimals);
    const double scale = std::pow(10.0, decimals);
    double v = std::floor(std::fabs(p.value) * scale + 0.5 + 1e-6) / scale;
    if (p.value < 0 && v != 0)
        v = -v;
    return QString::number(v, 'f', decimals);
}

namespace {

// Readings, prices and charges are read exactly in millionths; amounts are
// whole cents. No binary fraction enters a figure the receipt shows.
constexpr int kMicroDecimals = 6;
constexpr qint64 kMicrosPerCent = 10000;
constexpr qint64 kMicrosPerYuan = 1000000;
constexpr qint64 kMaxCents = 100000000000000LL; // the readers' largest whole part, in cents

qint64 Micros(const QString& text)
{
    return ReadScaled(text, kMicroDecimals);
}

QString WordsOfMoneyText(QString s);

// used (two decimals) x unit price, to the nearest cent, halves away from
// zero; held at +-kMaxCents. Cents times millionths of a yuan may pass 64 bits
// (10^14 x 10^18 at most), so the product is taken in pieces that cannot:
// with price = p1 yuan + p0 millionths and used = u1 x 10^6 + u0 cents,
// used x price / 10^6 = used x p1 + u1 x p0 + u0 x p0 / 10^6.
QString AmountOf(const QString& used, const QString& price)
{
    const qint64 u = ReadScaled(used, 2);
    const qint64 p = Micros(price);
    const auto magnitude = [](qint64 v) { return v < 0 ? -v : v; }; // the readers stay within +-10^18
    const qint64 uAbs = magnitude(u), pAbs = magnitude(p);
    const qint64 p1 = pAbs / kMicrosPerYuan, p0 = pAbs % kMicrosPerYuan;
    const qint64 u1 = uAbs / kMicrosPerYuan, u0 = uAbs % kMicrosPerYuan;
    // Each piece is below 10^14 once the first is held, so the sum is too.
    const qint64 first = p1 != 0 && uAbs > kMaxCents / p1 ? kMaxCents : uAbs * p1;
    const qint64 last = u0 * p0; // below 10^12
    qint64 cents = first + u1 * p0 + last / kMicrosPerYuan + (2 * (last % kMicrosPerYuan) >= kMicrosPerYuan ? 1 : 0);
    cents = std::min(cents, kMaxCents);
    return FormatCents((u < 0) != (p < 0) ? -cents : cents);
}

} // namespace

QString FormatCents(qint64 cents)
{
    const quint64 u = cents < 0 ? 0ULL - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    QString s = QString::number(u / 100);
    s += QLatin1Char('.');
    s += QChar(u'0' + int(u % 100 / 10));
    s += QChar(u'0' + int(u % 10));
    return cents < 0 ? QLatin1Char('-') + s : s;
}

QString AmountInWordsOfCents(qint64 cents)
{
    return WordsOfMoneyText(FormatCents(cents));
}

QString AmountInWords(double value)
{
    return WordsOfMoneyText(FormatMoney(value));
}

namespace {

QString WordsOfMoneyText(QString s)
{
    static const QString D = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString P = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟");
    static const QString F = QStringLiteral("整角分");

    QString sign;
    if (s.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("负");
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString intDigits = s.left(point);
    if (intDigits.size() > P.size())
        return QString();

    QString r;
    bool zeroPending = false;
    bool groupPending = false;
    const qsizetype count = intDigits.size();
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

} // namespace

MeteredFields FieldsOf(ReceiptForm& f, MeteredItem item)
{
    switch (item) {
    case MeteredItem::Water: return {&f.waterLast, &f.waterThis, &f.waterUsed, &f.waterPrice, &f.waterAmount};
    case MeteredItem::Elec: return {&f.elecLast, &f.elecThis, &f.elecUsed, &f.elecPrice, &f.elecAmount};
    case MeteredItem::Third: break;
    }
    return {&f.thirdLast, &f.thirdThis, &f.thirdUsed, &f.thirdPrice, &f.thirdAmount};
}

namespace {
// One metered item's consumption and amount from its readings and unit price;
// true when the amount was computed.
bool WorkThroughItem(ReceiptForm& form, MeteredItem item)
{
    const MeteredFields m = FieldsOf(form, item);
    *m.last = m.last->trimmed();
    *m.thisReading = m.thisReading->trimmed();
    if (!m.last->isEmpty() && !m.thisReading->isEmpty())
        *m.used = FormatCents(DivideRounded(Micros(*m.thisReading) - Micros(*m.last), kMicrosPerCent));
    if (m.price->isEmpty())
        return false;
    *m.amount = AmountOf(*m.used, *m.price);
    return true;
}
} // namespace

void OnReadingChanged(ReceiptForm& form, MeteredItem item)
{
    if (WorkThroughItem(form, item))
        RecomputeTotal(form);
}

void OnPriceChanged(ReceiptForm& form, MeteredItem item)
{
    const MeteredFields m = FieldsOf(form, item);
    *m.amount = AmountOf(*m.used, *m.price);
    RecomputeTotal(form);
}

namespace {
// Whole yuan: the fraction of (sum + 0.5) dropped toward zero.
QString RoundedTotal(qint64 micros)
{
    return QString::number((micros + kMicrosPerYuan / 2) / kMicrosPerYuan);
}
} // namespace

void RecomputeTotal(ReceiptForm& f)
{
    qint64 sum = 0;
    for (const QString* t : {&f.manageFee, &f.otherFee, &f.cleanFee, &f.depositFee, &f.netFee, &f.rent, &f.thirdAmount,
                             &f.elecAmount, &f.waterAmount})
        sum += Micros(*t);
    f.total = f.round ? RoundedTotal(sum) : FormatCents(DivideRounded(sum, kMicrosPerCent));
    f.totalWords = AmountInWordsOfCents(ReadScaled(f.total, 2));
}

void RecomputeForm(ReceiptForm& f)
{
    for (MeteredItem item : {MeteredItem::Water, MeteredItem::Elec, MeteredItem::Third})
        WorkThroughItem(f, item);
    RecomputeTotal(f);
}

void ApplyRoundingClicked(ReceiptForm& f)
{
    if (f.round) {
        f.total = RoundedTotal(Micros(f.total));
        f.totalWords = AmountInWordsOfCents(ReadScaled(f.total, 2));
    } else {
        RecomputeTotal(f);
    }
}

void ApplyItemRowMode(ReceiptForm& f)
{
    if (f.itemRowMode == 0) {
        f.thirdLast = QStringLiteral("0.0");
        f.thirdThis = QStringLiteral("0.0");
        f.thirdAmount = QStringLiteral("0.0");
    }
}

QString StepWheelValue(const QString& text, bool up)
{
    const ParsedNumber p = ParseLeadingNumber(text);
    double v = p.value;
    if (up) {
        v += 1;
    } else {
        if (!(v > 1))
            return text;
        v -= 1;
    }
    return QString::number(v, 'f', std::max(1, std::min(p.decimals, 10)));
}

qint64 CentsOfSum(std::initializer_list<const QString*> texts)
{
    qint64 sum = 0;
    for (const QString* t : texts)
        sum += Micros(*t);
    return DivideRounded(sum, kMicrosPerCent);
}

QString UnprintableAmountField(const ReceiptForm& f)
{
    const auto tooLarge = [](qint64 cents) { return cents > kMaxPrintableCents || cents < kMinPrintableCents; };
    const auto cents = [](const QString& t) { return CentsOfSum({&t}); };
    const std::pair<const QString*, QString> items[] = {
        {&f.waterAmount, QStringLiteral("水费")},
        {&f.elecAmount, QStringLiteral("电费")},
        {&f.thirdAmount, f.thirdCaption},
        {&f.rent, QStringLiteral("房租")},
        {&f.depositFee, f.depositCaption},
        {&f.netFee, f.netCaption},
        {&f.cleanFee, f.cleanCaption},
        {&f.manageFee, f.manageCaption},
        {&f.otherFee, QStringLiteral("其他")},
    };
    for (const auto& [text, name] : items)
        if (tooLarge(cents(*text)))
            return name;
    // The rows that print sums of several charges.
    if (tooLarge(CentsOfSum({&f.netFee, &f.depositFee, &f.cleanFee})))
        return f.netCaption + QStringLiteral("、") + f.depositCaption + QStringLiteral("、") + f.cleanCaption;
    if (tooLarge(CentsOfSum({&f.otherFee, &f.manageFee})))
        return QStringLiteral("其他、") + f.manageCaption;
    if (AmountInWordsOfCents(ReadScaled(f.total, 2)).isEmpty())
        return QStringLiteral("合计");
    return QString();
}

QString UnprintableAmountMessage(const QString& field)
{
    return QStringLiteral("“%1”的金额超出收据能打印的范围（-99999.99 至 999999.99 元），请改正后再保存或打印！")
        .arg(field);
}
