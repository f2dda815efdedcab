#pragma once
// Qt's own file and font dialogs with Chinese texts where Qt's translation
// leaves them English: the file list's type of a folder, its sizes and its
// dates (Qt writes these in the system's language, not the program's), and
// the font dialog's sample line.
#include <QIdentityProxyModel>
#include <memory>

class QFileDialog;
class QFont;
class QFontDialog;
class QWidget;

// Sits between a file dialog and its file system model; names, icons and
// everything else pass through unchanged.
class ChineseFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

namespace FileDialogTexts {
// The sample line of the font dialog: Chinese, Latin letters and digits.
QString FontSample();
// A file dialog (open or save) showing its list with ChineseFileListModel.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter, bool save);
// A font dialog at font whose sample line is FontSample().
std::unique_ptr<QFontDialog> MakeFontDialog(const QFont& font, QWidget* parent, const QString& title);
} // namespace FileDialogTexts
