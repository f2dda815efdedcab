#pragma once
// The one filter of the form's number fields, for typed keys, pasted and
// dropped text and input methods alike: digits and one decimal point, at most
// nine digits before the point and, where the field keeps a fixed number of
// decimals, no more than those after it. Full-width digits and points, as a
// Chinese input method gives them in its full-width mode, become their ASCII
// forms; blanks and thousands separators (, ，) before the point are dropped,
// so a pasted "1,000.50" or " 42 " is read as a person means it.
#include <QValidator>

class CNumberValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int MaxIntegerDigits = 9;
    static constexpr int AnyDecimals = -1;

    // Any number of decimals.
    explicit CNumberValidator(QObject* parent = nullptr);
    // At most maxDecimals digits after the point (AnyDecimals: no limit).
    CNumberValidator(int maxDecimals, QObject* parent);

    int maxDecimals() const { return m_maxDecimals; }
    State validate(QString& input, int& pos) const override;

    // The text with full-width digits and points made ASCII.
    static QString Normalized(const QString& text);

private:
    int m_maxDecimals = AnyDecimals;
};
