// Builds a database file from the schema script.
//   makedb schema.sql OUT --replace        make OUT anew
//   makedb schema.sql OUT --keep-existing  leave an existing OUT untouched
#include "app/BookSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: makedb schema.sql OUT --replace|--keep-existing\n");
        return 2;
    }
    const QString schemaPath = args[1], outPath = args[2];
    const bool keep = args[3] == QLatin1String("--keep-existing");
    if (QFile::exists(outPath)) {
        if (keep)
            return 0;
        QFile::remove(outPath);
    }
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makedb: cannot read %s\n", qPrintable(schemaPath));
        return 1;
    }
    const QString text = QString::fromUtf8(schema.readAll());
    const QString tmp = outPath + QStringLiteral(".tmp");
    QFile::remove(tmp);
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("makedb"));
        db.setDatabaseName(tmp);
        if (!db.open()) {
            std::fprintf(stderr, "makedb: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        // Statements are separated by lines holding only ";;" so that trigger bodies
        // may contain semicolons.
        // The tables added by later versions follow the original layout.
        const QStringList statements = BookSchema::ScriptStatements(text) + BookSchema::UpgradeStatements();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                std::fprintf(stderr, "makedb: %s\n  in: %s\n", qPrintable(q.lastError().text()), qPrintable(sql));
                rc = 1;
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("makedb"));
    // Receipts hold tenants' particulars and the users' password hashes.
    if (rc == 0)
        QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (rc == 0 && !QFile::rename(tmp, outPath)) {
        std::fprintf(stderr, "makedb: cannot write %s\n", qPrintable(outPath));
        rc = 1;
    }
    QFile::remove(tmp);
    return rc;
}
