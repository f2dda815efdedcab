#pragma once
// The save dialog of the backup and the export: a title, a filter written as
// "desc(*.ext)|desc(*.ext)", a suggested file name and the chosen file type.
// It is shown through the file-dialog service (Services::fileDialogs()); the
// platform's save dialog asks before an existing file is overwritten.
#include <QString>
#include <QStringList>

class CFileExportDialog {
public:
    // Extensions taken from the filter entries, at most.
    static constexpr int MaxExtensions = 20;

    CFileExportDialog(const QString& title, const QString& filter, const QString& defaultName);

    // The callers replace the title and the filter list after construction.
    void SetTitle(const QString& title) { m_title = title; }
    // One entry: the description as shown and its pattern ("*.ksj").
    void SetFilter(const QString& description, const QString& pattern);

    const QString& title() const { return m_title; }
    // The filter list as the platform's dialog takes it: "desc (pattern)" joined by ";;".
    QString FilterList() const;
    const QStringList& extensions() const { return m_extensions; }
    // The name the dialog starts with.
    const QString& fileName() const { return m_fileName; }
    // The chosen file type, from 1.
    int fileType() const { return m_nType; }

    // The user picked the type-th entry (from 1): the file name takes its extension.
    void OnTypeChange(int type);

    // Shows the dialog in dir; true when the user chose a path, then PathName()
    // holds it. The working directory is g_workDir again afterwards.
    bool DoModal(const QString& dir);
    const QString& PathName() const { return m_path; }

private:
    struct Entry {
        QString description;
        QString pattern;
    };
    QString m_title;
    QList<Entry> m_entries;
    QStringList m_extensions; // ".ksj"
    QString m_fileName;
    int m_nType = 1;
    QString m_path;
};
