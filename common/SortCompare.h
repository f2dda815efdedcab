#pragma once
// How a column of the sortable lists is compared, chosen from one sample text.
#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <string>

enum SortKind {
    SortInteger = 0,     // digits 0-9 only
    SortText = 1,        // empty, or any other text, by the code page's byte order
    SortDecimal = 2,     // contains a full stop
    SortChineseDate = 3, // contains 年, 月 and 日
};

// The kind for a sample text: full stop first, then the date characters,
// then empty, then digits only.
SortKind ChooseSortKind(QStringView sample);

// Year, then month, then day of two dates written with 年, 月 and 日
// (2024年9月30日); -1, 0 or 1.
int CompareChineseDates(QStringView t1, QStringView t2);

// The year, month and day of a date written with 年, 月 and 日 as one number
// that orders like CompareChineseDates.
qint64 ChineseDateKey(QStringView text);

// The key by which SortText orders a text: its bytes in the Chinese code page
// (GB18030, the superset of GBK), so that Chinese texts sort as that code
// page orders them (the common characters by their reading) and ASCII texts by
// their character codes.
QByteArray TextSortKey(QStringView text);
// The same key appended to out, with an encoder for "GB18030" that the caller
// keeps across many texts (a list being sorted).
void AppendTextSortKey(QStringEncoder& encoder, QStringView text, std::string& out);

// Two texts compared by kind: -1, 0 or 1 (ascending).
int CompareByKind(SortKind kind, QStringView t1, QStringView t2);
