/*
 * Runs the meter round dialog. CRoundTable moves the cursor down one room after each entered
 * reading and spreads a pasted column down the rooms. CMeterRoundDlg loads the month's rows
 * through MeterRound::Prepare, keeps the ticked count in the heading and saves the ticked rows
 * through MeterRound::Generate. The generated numbers are kept until the next generation and
 * handed to the optional print and PDF callbacks, whose buttons are enabled only after a
 * successful generation.
 */
#include "desk/ui/CMeterRoundDlg.h"

#include "app/Database.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "desk/ui/MeterRoundDlgControls.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace MeterRoundDlgControls;

// SubmitModelCache is the hint an editor closes with when Enter commits it; only then does the
// cursor move to the next room and open its editor, so Tab or Escape leaves it in place.
void CRoundTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        MoveDown();
}

void CRoundTable::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste(QApplication::clipboard()->text());
        return;
    }
    // While an editor is open its Enter goes to the delegate and arrives in closeEditor; this
    // branch opens the current cell, or steps past one that cannot be edited.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        if (currentIndex().flags() & Qt::ItemIsEditable)
            edit(currentIndex());
        else
            MoveDown();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CRoundTable::CommitEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // The base closeEditor is called directly so that this class's override does not move the
        // cursor down.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CRoundTable::Paste(const QString& text)
{
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !(at.flags() & Qt::ItemIsEditable))
        return;
    // Closing an open editor first keeps its text from being written over the first pasted value
    // when it closes later.
    CommitEditing();
    int row = at.row();
    for (const QString& value : MeterRound::PastedColumn(text)) {
        // Lines beyond the last room are dropped.
        if (row >= model()->rowCount())
            break;
        model()->setData(model()->index(row, at.column()), value);
        ++row;
    }
    // The cursor lands after the last pasted room, held to the last row: with 10 rows and three
    // lines pasted at row 8, rows 8 and 9 are filled and the cursor stays on row 9.
    setCurrentIndex(model()->index(std::min(row, model()->rowCount() - 1), at.column()));
}

void CRoundTable::MoveDown()
{
    const QModelIndex at = currentIndex();
    // On the last row moving down does nothing.
    if (!at.isValid() || at.row() + 1 >= model()->rowCount())
        return;
    const QModelIndex next = model()->index(at.row() + 1, at.column());
    setCurrentIndex(next);
    if (next.flags() & Qt::ItemIsEditable)
        edit(next);
}

CMeterRoundDlg::CMeterRoundDlg(CDatabase& db, const ReceiptForm& base, const Month::YearMonth& month, Output output,
                               QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_base(base)
    , m_month(month)
    , m_output(std::move(output))
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("抄表"));

    m_monthLabel = new QLabel(this);
    m_monthLabel->setObjectName(QString::number(IdMonthLabel));
    auto* hint = new QLabel(QStringLiteral("在“本月”列输入读数，回车移到下一间；也可从表格软件复制一列读数，"
                                           "选中第一间后粘贴。读数异常的行以红字说明，仍可生成。"),
                            this);
    hint->setObjectName(QString::number(IdHint));
    hint->setWordWrap(true);

    m_model = new MeterRoundModel(this);
    m_table = new CRoundTable(this);
    m_table->setObjectName(QString::number(IdTable));
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* generate = new CHoverButton(QStringLiteral("生成收据(&G)"), this);
    generate->setObjectName(QString::number(IdGenerate));
    auto* tickAll = new CHoverButton(QStringLiteral("全选(&A)"), this);
    tickAll->setObjectName(QString::number(IdTickAll));
    m_print = new CHoverButton(QStringLiteral("打印收据(&P)"), this);
    m_print->setObjectName(QString::number(IdPrint));
    m_savePdf = new CHoverButton(QStringLiteral("另存为PDF(&F)"), this);
    m_savePdf->setObjectName(QString::number(IdSavePdf));
    auto* close = new CHoverButton(QStringLiteral("关闭"), this);
    close->setObjectName(QString::number(IdClose));
    // Both stay off until a generation gives numbers; an empty callback hides its button.
    m_print->setEnabled(false);
    m_savePdf->setEnabled(false);
    m_print->setVisible(bool(m_output.print));
    m_savePdf->setVisible(bool(m_output.savePdf));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tickAll);
    buttons->addStretch();
    buttons->addWidget(generate);
    buttons->addWidget(m_print);
    buttons->addWidget(m_savePdf);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_monthLabel);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(generate, &QPushButton::clicked, this, Handler(this, &CMeterRoundDlg::OnGenerate));
    connect(tickAll, &QPushButton::clicked, this, Handler(this, &CMeterRoundDlg::OnTickAll));
    connect(m_print, &QPushButton::clicked, this, Handler(this, &CMeterRoundDlg::OnPrint));
    connect(m_savePdf, &QPushButton::clicked, this, Handler(this, &CMeterRoundDlg::OnSavePdf));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Ticks change the model, so the heading's count follows every data change.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { ShowCounts(); });

    resize(1100, 560);
    Reload();
    // The cursor starts on the first row only when the model has rows and ColumnOf finds a column,
    // since it may give a negative one.
    const int first = m_model->ColumnOf(MeterRoundModel::This, 0);
    if (m_model->rowCount() > 0 && first >= 0)
        m_table->setCurrentIndex(m_model->index(0, first));
}

void CMeterRoundDlg::Reload()
{
    // Rows are prepared afresh from the database with today's date, replacing the model's rows.
    m_model->SetRows(MeterRound::Prepare(m_db, m_base, m_month, QDate::currentDate()));
    m_table->resizeColumnsToContents();
    ShowCounts();
}

void CMeterRoundDlg::ShowCounts()
{
    int ticked = 0;
    for (const MeterRound::Row& row : m_model->Rows())
        ticked += row.ticked ? 1 : 0;
    m_monthLabel->setText(
        QStringLiteral("抄表：%1　未收 %2 间，已勾选 %3 间").arg(m_month.Text()).arg(m_model->rowCount()).arg(ticked));
}

void CMeterRoundDlg::OnTickAll()
{
    // If every row is ticked all are unticked, otherwise all are ticked; with no rows nothing
    // changes.
    bool all = true;
    for (const MeterRound::Row& row : m_model->Rows())
        all = all && row.ticked;
    for (MeterRound::Row& row : m_model->Rows())
        row.ticked = !all;
    // Rows are changed in place, so the model is told to refresh the view.
    m_model->Refresh();
    ShowCounts();
}

void CMeterRoundDlg::OnGenerate()
{
    m_table->CommitEditing(); // a reading still being typed counts
    QList<MeterRound::Row>& rows = m_model->Rows();
    int ticked = 0;
    for (const MeterRound::Row& row : rows)
        ticked += row.ticked ? 1 : 0;
    if (ticked == 0) {
        MessageBox(QStringLiteral("没有勾选要生成收据的房间。"), QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    // A message means nothing was saved; the cursor goes to the failing row's total when a row is
    // named.
    const MeterRound::Outcome outcome = MeterRound::Generate(m_db, rows, QDateTime::currentDateTime());
    if (!outcome.message.isEmpty()) {
        if (outcome.failedRow >= 0)
            m_table->setCurrentIndex(m_model->index(outcome.failedRow, m_model->ColumnOf(MeterRoundModel::Total)));
        MessageBox(QStringLiteral("未生成任何收据。\n") + outcome.message, QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    // Only the latest generation's numbers are printed or saved.
    m_numbers = outcome.numbers;
    MessageBox(QStringLiteral("已生成 %1 张收据，单号 %2 至 %3。")
                   .arg(m_numbers.size())
                   .arg(m_numbers.first(), m_numbers.last()),
               QString(), Prompt::Information, Prompt::Ok);
    m_print->setEnabled(true);
    m_savePdf->setEnabled(true);
    // Reloaded so the table shows the rooms as they now stand in the database.
    Reload();
}

void CMeterRoundDlg::OnPrint()
{
    // Nothing happens before a generation or without a callback.
    if (!m_numbers.isEmpty() && m_output.print)
        m_output.print(m_numbers, this);
}

void CMeterRoundDlg::OnSavePdf()
{
    if (!m_numbers.isEmpty() && m_output.savePdf)
        m_output.savePdf(m_numbers, this);
}
