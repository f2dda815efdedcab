#include "controls/FileDialogTexts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>

namespace {
// The columns of QFileSystemModel.
enum FileColumn { ColName, ColSize, ColType, ColDate };
} // namespace

QVariant ChineseFileListModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // QLocale() is the program's Chinese locale; Qt's file model uses the system's.
    switch (index.column()) {
    case ColSize:
        if (!files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        break;
    case ColType:
        if (files->isDir(source))
            return QStringLiteral("文件夹");
        break;
    case ColDate: return QLocale().toString(files->lastModified(source), QStringLiteral("yyyy-MM-dd HH:mm"));
    default: break;
    }
    return QIdentityProxyModel::data(index, role);
}

namespace FileDialogTexts {

QString FontSample()
{
    return QStringLiteral("收款收据 AaBb 123");
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter, bool save)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Used by Qt's own dialog; a platform's dialog speaks the platform's language.
    dialog->setProxyModel(new ChineseFileListModel(dialog.get()));
    return dialog;
}

std::unique_ptr<QFontDialog> MakeFontDialog(const QFont& font, QWidget* parent, const QString& title)
{
    auto dialog = std::make_unique<QFontDialog>(font, parent);
    dialog->setWindowTitle(title);
    // Qt's dialog has one line edit in a group box, its sample ("AaBbYyZz").
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
        for (QLineEdit* sample : group->findChildren<QLineEdit*>())
            sample->setText(FontSample());
    return dialog;
}

} // namespace FileDialogTexts
