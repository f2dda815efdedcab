/*
 * Splits a "desc(pattern)|desc(pattern)" filter into entries, keeping at most MaxExtensions
 * extensions, and suggests a file name and type from the default name. OnTypeChange keeps that
 * name's extension in step with the picked entry. DoModal then shows the save dialog through the
 * file-dialog service and resets the working directory.
 */
#include "controls/CFileExportDialog.h"

#include "app/AppState.h"
#include "app/Services.h"

#include <QDir>

namespace {
// "*.ksj" -> ".ksj"
QString ExtensionOf(const QString& pattern)
{
    return pattern.startsWith(u'*') ? pattern.mid(1) : pattern;
}
} // namespace

CFileExportDialog::CFileExportDialog(const QString& title, const QString& filter, const QString& defaultName)
    : m_title(title)
{
    // "数据库文件(*.ksj)|表格文件(*.csv)": each entry whole as its description,
    // the text in its parentheses as its pattern.
    for (const QString& entry : filter.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype open = entry.lastIndexOf(u'(');
        // The last pair of parentheses is taken, so "a(b)(*.csv)" yields "*.csv"; an entry with no
        // pair gets an empty pattern and an empty extension.
        const qsizetype close = entry.lastIndexOf(u')');
        const QString pattern = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : QString();
        m_entries << Entry{entry, pattern};
        if (m_extensions.size() < MaxExtensions)
            m_extensions << ExtensionOf(pattern);
    }

    m_fileName = defaultName;
    if (m_fileName.isEmpty() && !m_extensions.isEmpty())
        m_fileName = u'*' + m_extensions.first();
    // The extension runs from the first dot, so "data.ksj" picks the type of ".ksj", while
    // "a.b.ksj" gives ".b.ksj", matches nothing and leaves the type at 1.
    const qsizetype dot = defaultName.indexOf(u'.');
    if (dot >= 0) {
        const QString ext = defaultName.mid(dot);
        const qsizetype i = m_extensions.indexOf(ext);
        if (i >= 0)
            m_nType = int(i) + 1;
    }
}

void CFileExportDialog::SetFilter(const QString& description, const QString& pattern)
{
    m_entries = {Entry{description, pattern}};
    m_extensions = QStringList{ExtensionOf(pattern)};
    m_nType = 1;
}

QString CFileExportDialog::FilterList() const
{
    QStringList parts;
    for (const Entry& e : m_entries)
        parts << e.description + QStringLiteral(" (") + e.pattern + u')';
    return parts.join(QStringLiteral(";;"));
}

void CFileExportDialog::OnTypeChange(int type)
{
    // Types outside 1..entry count are ignored, leaving name and type unchanged.
    if (type < 1 || type > m_entries.size())
        return;
    m_nType = type;
    const QString ext = ExtensionOf(m_entries[type - 1].pattern);
    if (m_fileName.isEmpty()) {
        m_fileName = u'*' + ext;
        return;
    }
    // Everything from the first dot is replaced: "backup.csv" picking "*.ksj" becomes
    // "backup.ksj".
    const qsizetype dot = m_fileName.indexOf(u'.');
    m_fileName = (dot >= 0 ? m_fileName.left(dot) : m_fileName) + ext;
}

bool CFileExportDialog::DoModal(const QString& dir)
{
    const QString start = m_fileName.isEmpty() ? dir : QDir(dir).filePath(m_fileName);
    m_path = Services::fileDialogs().SaveFileName(m_title, start, FilterList());
    // A g_workDir of "null" leaves the current directory as the dialog left it.
    if (g_workDir != QLatin1String("null"))
        QDir::setCurrent(g_workDir);
    return !m_path.isEmpty();
}
