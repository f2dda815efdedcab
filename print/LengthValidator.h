#pragma once
// The filter of the template's length fields (offsets, margins, the custom
// paper size): the form's number filter (digits and one point, full-width
// forms made ASCII) with a leading minus sign where the length may be
// negative, and no more decimals than the length keeps.
#include "common/NumberValidator.h"

class CLengthValidator : public CNumberValidator {
    Q_OBJECT
public:
    CLengthValidator(bool signedLength, int decimals, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    // True when text (blanks around it aside) is a length this filter takes
    // whole; an empty text counts as 0. value receives it in units of
    // 10^-decimals.
    bool Read(const QString& text, qint64* value) const;

private:
    bool m_signed;
    int m_decimals;
};
