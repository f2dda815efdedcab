#pragma once
// The one filter of the form's number fields, for typed keys, pasted and
// dropped text and input methods alike: digits and one decimal point, at most
// nine digits before the point. Full-width digits and points, as a Chinese
// input method gives them in its full-width mode, become their ASCII forms.
#include <QValidator>

class CNumberValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int MaxIntegerDigits = 9;

    explicit CNumberValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    // The text with full-width digits and points made ASCII.
    static QString Normalized(const QString& text);
};
