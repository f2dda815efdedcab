#pragma once
// Receipts changed elsewhere in a shared book, as the server announces them:
// the ids of receipts inserted, updated and deleted, or that the whole book
// changed (a restore, a bulk change) and lists are to be read again.
#include <QByteArrayView>
#include <QMetaType>
#include <QSet>
#include <QtGlobal>

struct ReceiptChanges {
    QSet<qint64> inserted;
    QSet<qint64> updated;
    QSet<qint64> deleted;
    bool reload = false;

    bool IsEmpty() const { return !reload && inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    // Every id named, whatever happened to it.
    QSet<qint64> Ids() const { return inserted + updated + deleted; }
    // Adds changes that came after these: the last word on an id counts.
    void Merge(const ReceiptChanges& later)
    {
        for (qint64 id : later.deleted) {
            inserted.remove(id);
            updated.remove(id);
            deleted.insert(id);
        }
        for (const QSet<qint64>* s : {&later.inserted, &later.updated})
            for (qint64 id : *s)
                deleted.remove(id);
        inserted += later.inserted;
        updated += later.updated;
        reload = reload || later.reload;
    }
    // Adds one announcement: "I <id>", "U <id>", "D <id>" or "reload".
    // False (nothing added) for anything else.
    bool AddPayload(QByteArrayView payload)
    {
        const QByteArrayView p = payload.trimmed();
        if (p == "reload") {
            reload = true;
            return true;
        }
        if (p.size() < 3 || p[1] != ' ')
            return false;
        bool ok = false;
        const qint64 id = p.sliced(2).toLongLong(&ok);
        if (!ok || id <= 0)
            return false;
        ReceiptChanges one;
        switch (p[0]) {
        case 'I': one.inserted.insert(id); break;
        case 'U': one.updated.insert(id); break;
        case 'D': one.deleted.insert(id); break;
        default: return false;
        }
        Merge(one);
        return true;
    }
};

Q_DECLARE_METATYPE(ReceiptChanges)
