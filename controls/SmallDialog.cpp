/*
 * Builds the small dialogs in steps. SetUp numbers and titles the dialog, Button makes each of the
 * two row buttons, and LabelledFields lays a label column beside a field column. Finish puts that
 * body above a centred button row and fixes the size. Labels and buttons are parented to the
 * dialog, and Finish installs the top layout on it, so Finish comes last.
 */
#include "controls/SmallDialog.h"

#include "controls/CHoverButton.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SmallDialog {

void SetUp(QDialog* dlg, int id, const QString& title)
{
    // The numeric id is kept as the object name, in text form.
    dlg->setObjectName(QString::number(id));
    dlg->setWindowTitle(title);
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
}

CHoverButton* Button(QDialog* dlg, int id, const QString& text, bool isDefault)
{
    auto* b = new CHoverButton(text, dlg);
    b->setObjectName(QString::number(id));
    // The non-default button loses autoDefault, so Enter goes to the default button, not to
    // whichever button has focus.
    if (isDefault)
        b->setDefault(true);
    else
        b->setAutoDefault(false);
    b->setFixedSize(86, 28);
    return b;
}

QLayout* LabelledFields(QDialog* dlg, const QList<std::pair<QString, QWidget*>>& rows)
{
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    for (int r = 0; r < rows.size(); ++r) {
        form->addWidget(new QLabel(rows[r].first, dlg), r, 0, Qt::AlignRight);
        form->addWidget(rows[r].second, r, 1);
    }
    // The field column takes any extra width; labels keep their own size.
    form->setColumnStretch(1, 1);
    return form;
}

void Finish(QDialog* dlg, QLayout* body, CHoverButton* first, CHoverButton* second, int spacing, int minWidth)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(first);
    buttons->addSpacing(16);
    buttons->addWidget(second);
    buttons->addStretch();

    auto* top = new QVBoxLayout(dlg);
    top->setContentsMargins(20, 16, 20, 14);
    top->setSpacing(spacing);
    top->addLayout(body);
    top->addLayout(buttons);
    // SetFixedSize sizes the dialog to the layout's size hint, so the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
    dlg->setMinimumWidth(minWidth);
}

} // namespace SmallDialog
