/*
 * Turns the column map's SQL names into QStrings and builds the bracketed, comma-joined select
 * list in the table's order.
 */
#include "receipt/ReceiptColumns.h"

#include <QStringList>

namespace ReceiptColumns {

QString NameOf(int field)
{
    const std::string_view name = kColumns[size_t(field)].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString SelectList()
{
    // Built once, on the first call, and then reused.
    static const QString list = [] {
        QStringList names;
        for (int i = 0; i < kCount; ++i)
            names << u'[' + NameOf(i) + u']';
        return names.join(u',');
    }();
    return list;
}

} // namespace ReceiptColumns
