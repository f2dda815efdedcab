#pragma once
// The small fixed-size dialogs (user administration, paper size, line widths,
// printer): labelled fields above a centred row of two hover buttons, the first the default.
#include <QList>
#include <QString>
#include <utility>

class CHoverButton;
class QDialog;
class QLayout;
class QWidget;

namespace SmallDialog {
// Number, caption and the title-bar buttons of a fixed-size dialog.
void SetUp(QDialog* dlg, int id, const QString& title);
// A button of the row (86 x 28); the default one answers Enter.
CHoverButton* Button(QDialog* dlg, int id, const QString& text, bool isDefault);
// Each label, right-aligned, beside its field.
QLayout* LabelledFields(QDialog* dlg, const QList<std::pair<QString, QWidget*>>& rows);
// The body above the two buttons, at a fixed size of at least minWidth.
void Finish(QDialog* dlg, QLayout* body, CHoverButton* first, CHoverButton* second, int spacing, int minWidth);
}
