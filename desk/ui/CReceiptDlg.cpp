#include "desk/ui/CReceiptDlg.h"

#include "app/AppState.h"
#include "app/FontSet.h"
#include "app/IniSettings.h"
#include "app/Services.h"
#include "app/ui/Handler.h"
#include "controls/CAutoFillComboBox.h"
#include "controls/CFullTextComboBox.h"
#include "controls/CHoverButton.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "print/ui/PrintJobs.h"
#include "search/ui/CSortListCtrl.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Member of the form behind each edit of the form.
struct EditField {
    int id;
    QString ReceiptForm::*member;
};

const EditField kEditFields[] = {
    {1043, &ReceiptForm::addrLabel},
    {1004, &ReceiptForm::number},
    {1007, &ReceiptForm::waterLast},    {1008, &ReceiptForm::waterThis},   {1009, &ReceiptForm::waterUsed},
    {1010, &ReceiptForm::waterPrice},   {1011, &ReceiptForm::waterAmount},
    {1013, &ReceiptForm::elecLast},     {1014, &ReceiptForm::elecThis},    {1015, &ReceiptForm::elecUsed},
    {1016, &ReceiptForm::elecPrice},    {1017, &ReceiptForm::elecAmount},
    {1040, &ReceiptForm::thirdCaption},
    {1018, &ReceiptForm::thirdLast},    {1035, &ReceiptForm::thirdThis},   {1038, &ReceiptForm::thirdUsed},
    {1037, &ReceiptForm::thirdPrice},   {1039, &ReceiptForm::thirdAmount},
    {1012, &ReceiptForm::rent},
    {1002, &ReceiptForm::cleanCaption}, {1019, &ReceiptForm::cleanFee},
    {1001, &ReceiptForm::depositCaption}, {1021, &ReceiptForm::depositFee},
    {1005, &ReceiptForm::manageCaption}, {1020, &ReceiptForm::manageFee},
    {1006, &ReceiptForm::netCaption},   {1028, &ReceiptForm::netFee},
    {1029, &ReceiptForm::otherFee},
    {1027, &ReceiptForm::totalWords},
    {1026, &ReceiptForm::total},
};

// The number edits: only digits, "." and Backspace may be typed into them.
const int kNumberEdits[] = {1007, 1008, 1010, 1012, 1013, 1014, 1016, 1018, 1019, 1020, 1021, 1028, 1029, 1035, 1037};
// Readings and charges the mouse wheel steps.
const int kWheelReadings[] = {1007, 1008, 1013, 1014, 1018, 1035};
const int kWheelCharges[] = {1012, 1019, 1021, 1020, 1028, 1029};
// The caption edits stored whenever they lose the focus.
const int kCaptionEdits[] = {1001, 1002, 1005, 1006, 1040, 1043};
// The controls an opened receipt locks for a normal user, in this order.
const int kEditableControls[] = {1000, 1025, 1023, 1003, 1032, 1022, 1026, 1027, 1019, 1015, 1009, 1012,
                                 1013, 1007, 1020, 1017, 1011, 1028, 1014, 1008, 1029, 1016, 1010, 1021};

template <size_t N>
bool Contains(const int (&list)[N], int id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

MeteredItem ItemOfReading(int id)
{
    if (id == 1007 || id == 1008)
        return MeteredItem::Water;
    if (id == 1013 || id == 1014)
        return MeteredItem::Elec;
    return MeteredItem::Third;
}

QFrame* HLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Least widths of the form's fields and of its caption column, in pixels.
constexpr int kFieldWidth = 96;
constexpr int kLabelWidth = 70;

} // namespace

CReceiptDlg::CReceiptDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("KelvaroV3.5.9"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    m_range = ComputeRangeBounds(QDateTime::currentDateTime());
    BuildUi();
    ConnectHandlers();
    qApp->installEventFilter(this);
    RunHandler([this] { OnInitDialog(); });
}

CReceiptDlg::~CReceiptDlg()
{
    qApp->removeEventFilter(this);
    m_dbAux.Close();
    m_dbMain.Close();
}

// ---------------------------------------------------------------- layout

void CReceiptDlg::BuildUi()
{
    setStyleSheet(QStringLiteral(
        "QLineEdit[readOnly=\"true\"] { background: #f0f0f0; }"
        "QLineEdit[caption=\"true\"] { border: none; border-bottom: 1px dotted #8a8a8a; background: transparent; }"
        "QLineEdit[caption=\"true\"]:focus { border-bottom: 1px solid #3070c0; background: #ffffff; }"
        "QGroupBox#formFrame { font-weight: bold; }"));

    auto reg = [this](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        m_controls.insert(id, w);
        return w;
    };
    auto edit = [&](int id, QWidget* parent, bool readOnly = false, int width = kFieldWidth) {
        auto* e = new QLineEdit(parent);
        reg(e, id);
        e->setReadOnly(readOnly);
        e->setMinimumWidth(width);
        return e;
    };
    auto caption = [&](int id, QWidget* parent) {
        auto* e = edit(id, parent, false, kLabelWidth);
        e->setFixedWidth(kLabelWidth + 8);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setProperty("caption", true);
        e->setToolTip(QStringLiteral("可修改的项目名称"));
        return e;
    };
    auto label = [](const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto* l = new QLabel(text, parent);
        l->setAlignment(align);
        return l;
    };
    auto button = [&](int id, const QString& text, QWidget* parent) {
        auto* b = new CHoverButton(text, parent);
        reg(b, id);
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        return b;
    };
    auto datePicker = [&](int id, QWidget* parent) {
        auto* d = new QDateTimeEdit(parent);
        reg(d, id);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(110);
        return d;
    };
    auto autoCombo = [&](int id, QWidget* parent) {
        auto* c = new CAutoFillComboBox(parent);
        reg(c, id);
        c->setMinimumWidth(kFieldWidth);
        return c;
    };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 8);
    root->setSpacing(6);

    // ---- the form in its frame, command column at its right
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    root->addLayout(top);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("formFrame"));
    top->addWidget(frame, 1);
    auto* formV = new QVBoxLayout(frame);
    formV->setContentsMargins(10, 8, 10, 8);
    formV->setSpacing(5);

    // Top line: address caption and address, charge period.
    auto* addrRow = new QHBoxLayout;
    formV->addLayout(addrRow);
    addrRow->addWidget(caption(1043, frame));
    m_address = autoCombo(1000, frame);
    m_address->setMinimumWidth(200);
    addrRow->addWidget(m_address, 1);
    addrRow->addSpacing(12);
    m_periodCheck = new QCheckBox(QStringLiteral("收费时段："), frame);
    reg(m_periodCheck, 1056);
    addrRow->addWidget(m_periodCheck);
    m_periodStart = datePicker(1041, frame);
    addrRow->addWidget(m_periodStart);
    addrRow->addWidget(label(QStringLiteral("至"), frame, Qt::AlignCenter));
    m_periodEnd = datePicker(1042, frame);
    addrRow->addWidget(m_periodEnd);

    formV->addWidget(HLine(frame));

    // Metered items.
    auto* meter = new QGridLayout;
    meter->setHorizontalSpacing(8);
    meter->setVerticalSpacing(5);
    formV->addLayout(meter);
    meter->addWidget(label(QStringLiteral("项目"), frame, Qt::AlignCenter), 0, 0);
    meter->addWidget(label(QStringLiteral("上月"), frame, Qt::AlignCenter), 0, 1);
    meter->addWidget(label(QStringLiteral("本月"), frame, Qt::AlignCenter), 0, 2);
    meter->addWidget(label(QStringLiteral("实用"), frame, Qt::AlignCenter), 0, 3);
    m_editPricesCheck = new QCheckBox(QStringLiteral("单价(勾选修改)"), frame);
    reg(m_editPricesCheck, 1069);
    meter->addWidget(m_editPricesCheck, 0, 4, Qt::AlignCenter);
    meter->addWidget(label(QStringLiteral("金额"), frame, Qt::AlignCenter), 0, 5);
    const int meterIds[3][5] = {{1007, 1008, 1009, 1010, 1011},
                                {1013, 1014, 1015, 1016, 1017},
                                {1018, 1035, 1038, 1037, 1039}};
    meter->addWidget(label(QStringLiteral("水费(吨)"), frame), 1, 0);
    for (int c = 0; c < 5; ++c)
        meter->addWidget(edit(meterIds[0][c], frame, c == 2 || c == 3 || c == 4), 1, c + 1);
    meter->addWidget(label(QStringLiteral("电费(度)"), frame), 2, 0);
    for (int c = 0; c < 5; ++c)
        meter->addWidget(edit(meterIds[1][c], frame, c == 2 || c == 3 || c == 4), 2, c + 1);
    meter->addWidget(caption(1040, frame), 3, 0, Qt::AlignRight);
    for (int c = 0; c < 5; ++c)
        meter->addWidget(edit(meterIds[2][c], frame, c == 2 || c == 3 || c == 4), 3, c + 1);
    meter->setColumnMinimumWidth(0, kLabelWidth + 10);
    for (int c = 1; c <= 5; ++c)
        meter->setColumnStretch(c, 1);

    formV->addWidget(HLine(frame));

    // Charges, then the total and the staff.
    auto* charges = new QGridLayout;
    charges->setHorizontalSpacing(8);
    charges->setVerticalSpacing(5);
    formV->addLayout(charges);
    charges->addWidget(label(QStringLiteral("房租"), frame), 0, 0);
    charges->addWidget(edit(1012, frame), 0, 1);
    charges->addWidget(caption(1002, frame), 0, 2, Qt::AlignRight);
    charges->addWidget(edit(1019, frame), 0, 3);
    charges->addWidget(caption(1001, frame), 0, 4, Qt::AlignRight);
    charges->addWidget(edit(1021, frame), 0, 5);
    charges->addWidget(caption(1005, frame), 0, 6, Qt::AlignRight);
    charges->addWidget(edit(1020, frame), 0, 7);
    charges->addWidget(caption(1006, frame), 1, 0, Qt::AlignRight);
    charges->addWidget(edit(1028, frame), 1, 1);
    charges->addWidget(label(QStringLiteral("其他"), frame), 1, 2);
    charges->addWidget(edit(1029, frame), 1, 3);
    charges->addWidget(label(QStringLiteral("备注"), frame), 1, 4);
    m_remark = autoCombo(1025, frame);
    charges->addWidget(m_remark, 1, 5, 1, 3);

    charges->addWidget(HLine(frame), 2, 0, 1, 8);

    charges->addWidget(label(QStringLiteral("合计人民币\n   (大写)"), frame), 3, 0);
    charges->addWidget(edit(1027, frame, true), 3, 1, 1, 3);
    charges->addWidget(label(QStringLiteral("￥："), frame), 3, 4);
    charges->addWidget(edit(1026, frame, true), 3, 5);
    m_roundCheck = new QCheckBox(QStringLiteral("取整"), frame);
    reg(m_roundCheck, 1067);
    charges->addWidget(m_roundCheck, 3, 6, 1, 2);
    charges->addWidget(label(QStringLiteral("开票人:"), frame), 4, 0);
    m_issuer = autoCombo(1022, frame);
    charges->addWidget(m_issuer, 4, 1);
    charges->addWidget(label(QStringLiteral("收款人:"), frame), 4, 2);
    m_payee = autoCombo(1023, frame);
    charges->addWidget(m_payee, 4, 3);
    charges->addWidget(label(QStringLiteral("开票日期:"), frame), 4, 4);
    m_issueDate = datePicker(1003, frame);
    charges->addWidget(m_issueDate, 4, 5);
    for (int c = 0; c < 8; c += 2)
        charges->setColumnMinimumWidth(c, kLabelWidth + 10);
    for (int c = 1; c < 8; c += 2)
        charges->setColumnStretch(c, 1);

    // Right column: number, item rows, command buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    top->addLayout(right);
    auto* noRow = new QHBoxLayout;
    auto* noLabel = label(QStringLiteral("№"), this);
    noLabel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    noRow->addWidget(noLabel);
    auto* number = edit(1004, this, true, 100);
    number->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    number->setAlignment(Qt::AlignCenter);
    noRow->addWidget(number, 1);
    right->addSpacing(8);
    right->addLayout(noRow);
    m_itemRows = new CFullTextComboBox(this);
    reg(m_itemRows, 1062);
    m_itemRows->addItems({QStringLiteral("两行项目"), QStringLiteral("三行项目")});
    right->addWidget(m_itemRows);
    right->addStretch(1);
    right->addWidget(button(1051, QStringLiteral("租户管理(&R)..."), this));
    right->addWidget(button(1036, QStringLiteral("设置(&T)..."), this));
    right->addSpacing(10);
    right->addWidget(button(1031, QStringLiteral("新建(&N)"), this));
    right->addWidget(button(1061, QStringLiteral("打印预览(&V)..."), this));
    m_saveButton = static_cast<QPushButton*>(button(1032, QStringLiteral("打印并保存(&P)"), this));
    m_saveButton->setMinimumHeight(40);
    right->addWidget(m_saveButton);
    right->addSpacing(4);
    for (int id : {1051, 1036, 1031, 1061, 1032})
        Control(id)->setMinimumWidth(140);

    // Hidden "show all" button of the list.
    auto* showAll = button(1033, QStringLiteral("显示全部(&A)"), this);
    showAll->setVisible(false);

    root->addWidget(HLine(this));

    // Hints and display range.
    auto* hints = new QHBoxLayout;
    root->addLayout(hints);
    auto* hint1 = new QLabel(QStringLiteral("[鼠标双击查看修改，可按住Shit或Ctrl键选中多条记录批量打印]"), this);
    reg(hint1, 1049);
    hint1->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    hints->addWidget(hint1);
    hints->addStretch(1);
    auto* rangeLabel = new QLabel(QStringLiteral(" 显示范围："), this);
    reg(rangeLabel, 1052);
    rangeLabel->setStyleSheet(QStringLiteral("color: rgb(0,159,0);"));
    hints->addWidget(rangeLabel);
    m_rangeCombo = new QComboBox(this);
    reg(m_rangeCombo, 1064);
    m_rangeCombo->addItems(DisplayRangeTexts());
    m_rangeCombo->setMinimumWidth(130);
    hints->addWidget(m_rangeCombo);
    hints->addStretch(1);
    auto* hint2 = new QLabel(QStringLiteral("[下方列表记录点鼠标右键打印]"), this);
    reg(hint2, 1053);
    hint2->setStyleSheet(QStringLiteral("color: rgb(159,0,0);"));
    hints->addWidget(hint2);

    // The record list and its summary line.
    m_list = new CSortListCtrl(this);
    reg(m_list, 1024);
    m_model = new RecordListModel(this);
    m_list->setModel(m_model);
    m_list->setMinimumHeight(180);
    root->addWidget(m_list, 1);

    m_summary = new QLabel(QStringLiteral("汇总情况："), this);
    reg(m_summary, 1058);
    QFont summaryFont = m_summary->font();
    summaryFont.setFamily(FontSet::ResolveFace(QStringLiteral("宋体")));
    summaryFont.setPointSizeF(11.8);
    m_summary->setFont(summaryFont);
    m_summary->setStyleSheet(QStringLiteral("QLabel { color: rgb(255,255,0); background: rgb(115,151,234); "
                                            "padding: 3px 6px; }"));
    m_summary->setAutoFillBackground(true);
    root->addWidget(m_summary);

    // Buttons along the bottom.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    root->addLayout(bottom);
    bottom->addWidget(button(1030, QStringLiteral("关于(&A)..."), this));
    bottom->addStretch(1);
    bottom->addWidget(button(1034, QStringLiteral("查询(&S)..."), this));
    bottom->addWidget(button(1048, QStringLiteral("管理数据(&M)..."), this));
    bottom->addWidget(button(1050, QStringLiteral("导出详细表(&E)"), this));
    bottom->addWidget(button(1066, QStringLiteral("定制(&D)..."), this));
    for (int id : {1030, 1034, 1048, 1050, 1066})
        Control(id)->setMinimumWidth(120);

    // Save menu 129 under button 1032.
    m_saveMenu = new QMenu(QStringLiteral("保存菜单"), this);
    m_saveMenu->setObjectName(QStringLiteral("129"));
    QAction* saveAndPrint = m_saveMenu->addAction(QStringLiteral("保存并打印(&P)"));
    saveAndPrint->setObjectName(QStringLiteral("32772"));
    QAction* saveOnly = m_saveMenu->addAction(QStringLiteral("仅保存(&S)"));
    saveOnly->setObjectName(QStringLiteral("32771"));

    resize(1010, 700);   // fits a 1024 x 768 screen with its title bar
}

QWidget* CReceiptDlg::Control(int id) const
{
    return m_controls.value(id);
}

QLineEdit* CReceiptDlg::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(m_controls.value(id));
}

void CReceiptDlg::ConnectHandlers()
{
    // Fee arithmetic on every change of a reading, unit price or charge. The
    // program's own writes (showForm) are not changes of the user's.
    for (int id : {1007, 1008, 1013, 1014, 1018, 1035}) {
        const MeteredItem item = ItemOfReading(id);
        connect(Edit(id), &QLineEdit::textChanged, this, [this, item] {
            if (!m_updating)
                RunHandler([&] { OnReadingChanged(item); });
        });
    }
    const std::pair<int, MeteredItem> prices[] = {
        {1010, MeteredItem::Water}, {1016, MeteredItem::Elec}, {1037, MeteredItem::Third}};
    for (const auto& [id, item] : prices) {
        const MeteredItem it = item;
        connect(Edit(id), &QLineEdit::textChanged, this, [this, it] {
            if (!m_updating)
                RunHandler([&] { OnPriceChanged(it); });
        });
    }
    for (int id : {1012, 1019, 1020, 1021, 1028, 1029}) {
        connect(Edit(id), &QLineEdit::textChanged, this, [this] {
            if (!m_updating)
                RunHandler([&] { OnChargeChanged(); });
        });
    }

    connect(m_itemRows, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnItemRowModeChanged));
    connect(m_roundCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnRoundClicked));
    connect(m_periodCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnPeriodClicked));
    connect(m_editPricesCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnEditPricesClicked));
    connect(m_rangeCombo, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnDisplayRangeChanged));
    connect(m_address, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnAddressSelected));
    connect(m_address, &CAutoFillComboBox::textEditedByUser, this, Handler(this, &CReceiptDlg::OnAddressEdited));

    auto clicked = [this](int id, void (CReceiptDlg::*method)()) {
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this,
                Handler(this, method));
    };
    clicked(1032, &CReceiptDlg::OnSaveMenu);
    clicked(1031, &CReceiptDlg::OnNewReceipt);
    clicked(1061, &CReceiptDlg::OnPrintPreview);
    clicked(1033, &CReceiptDlg::LoadRecordList);
    clicked(1030, &CReceiptDlg::OnAbout);
    clicked(1036, &CReceiptDlg::OnSettings);
    clicked(1051, &CReceiptDlg::OnTenantRegister);
    clicked(1034, &CReceiptDlg::OnQuery);
    clicked(1048, &CReceiptDlg::OnDataMenu);
    clicked(1050, &CReceiptDlg::OnExport);
    clicked(1066, &CReceiptDlg::OnCustomService);

    connect(m_saveMenu->findChild<QAction*>(QStringLiteral("32772")), &QAction::triggered, this,
            Handler(this, &CReceiptDlg::OnSaveAndPrint));
    connect(m_saveMenu->findChild<QAction*>(QStringLiteral("32771")), &QAction::triggered, this,
            Handler(this, &CReceiptDlg::SaveReceipt));
}

// ---------------------------------------------------------------- form exchange

void CReceiptDlg::takeControls()
{
    for (const EditField& f : kEditFields)
        m_form.*(f.member) = Edit(f.id)->text();
    m_form.address = m_address->currentText();
    m_form.remark = m_remark->currentText();
    m_form.issuer = m_issuer->currentText();
    m_form.payee = m_payee->currentText();
    m_form.period = m_periodCheck->isChecked();
    m_form.editPrices = m_editPricesCheck->isChecked();
    m_form.round = m_roundCheck->isChecked();
    m_form.itemRowMode = m_itemRows->currentIndex() == 0 ? 0 : 1;
    // The pickers show dates; the time of day stays the one the value was given.
    m_form.issueDate = QDateTime(m_issueDate->date(), m_form.issueDate.time());
    m_form.periodStart = QDateTime(m_periodStart->date(), m_form.periodStart.time());
    m_form.periodEnd = QDateTime(m_periodEnd->date(), m_form.periodEnd.time());
    if (m_rangeCombo->currentIndex() >= 0)
        m_nDisplayRange = m_rangeCombo->currentIndex();
}

void CReceiptDlg::showForm()
{
    ++m_updating;
    for (const EditField& f : kEditFields) {
        QLineEdit* e = Edit(f.id);
        const QString& value = m_form.*(f.member);
        if (e->text() != value) {
            e->setText(value);
            if (!e->hasFocus())
                e->setCursorPosition(0);
        }
    }
    for (auto [combo, value] : {std::pair<QComboBox*, const QString*>{m_address, &m_form.address},
                                {m_remark, &m_form.remark},
                                {m_issuer, &m_form.issuer},
                                {m_payee, &m_form.payee}}) {
        if (combo->currentText() != *value)
            combo->setEditText(*value);
    }
    m_periodCheck->setChecked(m_form.period);
    m_editPricesCheck->setChecked(m_form.editPrices);
    m_roundCheck->setChecked(m_form.round);
    m_itemRows->setCurrentIndex(m_form.itemRowMode == 0 ? 0 : 1);
    m_issueDate->setDateTime(m_form.issueDate);
    m_periodStart->setDateTime(m_form.periodStart);
    m_periodEnd->setDateTime(m_form.periodEnd);
    if (m_nDisplayRange >= 0 && m_nDisplayRange < m_rangeCombo->count())
        m_rangeCombo->setCurrentIndex(m_nDisplayRange);
    --m_updating;
}

// ---------------------------------------------------------------- initialisation

void CReceiptDlg::OnInitDialog()
{
    showForm();
    if (!qApp->windowIcon().isNull())
        setWindowIcon(qApp->windowIcon());

    if (!m_dbMain.IsOpen() && !m_dbMain.Open()) {
        MessageBox(CannotOpenDatabaseText(), QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    DeskStore::LoadSettings(m_dbMain, m_form, m_nDisplayRange, [] { return QPrinterInfo::defaultPrinterName(); });
    showForm();
    ApplyItemRowMode();

    m_form.period = g_periodOn;
    m_periodStart->setEnabled(g_periodOn);
    m_periodEnd->setEnabled(g_periodOn);

    // The list's columns: headers, widths and captions.
    m_model->SetCaptions(m_form);
    // The widths are those of the list's original narrow face; a wider face
    // widens every visible column alike, so that a charge period still fits.
    const auto& columns = RecordListModel::Columns();
    const double scale = std::max(1.0, (m_list->fontMetrics().horizontalAdvance(QStringLiteral("2026-06-30至2026-07-30")) + 10)
                                           / double(columns[RecordListModel::ColPeriod].width));
    for (int c = 0; c < RecordListModel::ColumnCount; ++c)
        m_list->SetColumnWidth(c, int(columns[size_t(c)].width * scale + 0.5));

    setWindowTitle(QStringLiteral("KelvaroV3.5.9 —— 用户：") + g_userName + QStringLiteral("（")
                   + (IsNormalUser() ? QStringLiteral("普通用户") : QStringLiteral("管理员")) + QStringLiteral("）"));

    if (!OpenAux())
        return;

    // Charge period: the current month, from the 1st at 00:00:00 to the last day at 23:00:00.
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    m_form.periodStart = QDateTime(first, QTime(0, 0, 0));
    m_form.periodEnd = QDateTime(first.addMonths(1), QTime(23, 0, 0)).addSecs(-86400);
    showForm();

    NextReceiptNumber();
    LoadUnitPrices();
    FillItemCombo(QStringLiteral("addr_items"), m_address);
    FillItemCombo(QStringLiteral("remark_items"), m_remark);
    FillStaffCombos();
    LoadRecordList();
    m_dbAux.Close();
}

bool CReceiptDlg::OpenAux()
{
    if (m_dbAux.IsOpen() || m_dbAux.Open())
        return true;
    MessageBox(CannotOpenDatabaseText(), QString(), Prompt::Warning, Prompt::Ok);
    return false;
}

void CReceiptDlg::FillItemCombo(const QString& table, QComboBox* combo)
{
    combo->clear();
    if (!OpenAux())
        return;
    const QStringList items = DeskStore::LoadItems(m_dbAux, table);
    m_dbAux.Close();
    auto* autoFill = qobject_cast<CAutoFillComboBox*>(combo);
    for (const QString& item : items) {
        if (autoFill)
            autoFill->AddSortedItem(item);
        else
            combo->addItem(item);
    }
    showForm();   // the edit part keeps the form's text
}

void CReceiptDlg::FillStaffCombos()
{
    m_issuer->clear();
    m_payee->clear();
    if (!OpenAux())
        return;
    const QStringList people = DeskStore::LoadItems(m_dbAux, QStringLiteral("people_items"));
    m_dbAux.Close();
    for (const QString& name : people) {
        m_issuer->AddSortedItem(name);
        m_payee->AddSortedItem(name);
    }
    showForm();
}

void CReceiptDlg::NextReceiptNumber()
{
    if (!OpenAux())
        return;
    m_form.number = DeskStore::NextReceiptNumber(m_dbAux);
    m_dbAux.Close();
    ++m_updating;
    Edit(1004)->setText(m_form.number);
    --m_updating;
}

void CReceiptDlg::LoadUnitPrices()
{
    if (!OpenAux())
        return;
    takeControls();
    DeskStore::LoadUnitPrices(m_dbAux, m_form);
    m_dbAux.Close();
    showForm();
}

// ---------------------------------------------------------------- form handlers

void CReceiptDlg::ApplyItemRowMode()
{
    takeControls();
    ::ApplyItemRowMode(m_form);
    showForm();
    const bool three = m_form.itemRowMode != 0;
    for (int id : {1018, 1035, 1037})
        Control(id)->setEnabled(three);
}

void CReceiptDlg::OnItemRowModeChanged(int)
{
    ApplyItemRowMode();
    RecomputeTotal(m_form);
    showForm();
    if (m_dbMain.IsOpen())
        DeskStore::StoreItemRowMode(m_dbMain, m_form.itemRowMode);
}

void CReceiptDlg::OnRoundClicked()
{
    takeControls();
    ApplyRoundingClicked(m_form);
    showForm();
    if (m_dbMain.IsOpen())
        DeskStore::StoreRounding(m_dbMain, m_form.round);
}

void CReceiptDlg::OnPeriodClicked()
{
    takeControls();
    m_periodStart->setEnabled(m_form.period);
    m_periodEnd->setEnabled(m_form.period);
    g_periodOn = m_form.period;
    if (m_dbMain.IsOpen())
        DeskStore::StorePeriod(m_dbMain, m_form.period);
}

void CReceiptDlg::OnEditPricesClicked()
{
    takeControls();
    ApplyUnitPriceEditable();
}

void CReceiptDlg::ApplyUnitPriceEditable()
{
    for (int id : {1010, 1016, 1037}) {
        QLineEdit* e = Edit(id);
        e->setReadOnly(!m_form.editPrices);
        e->style()->unpolish(e);
        e->style()->polish(e);
    }
}

void CReceiptDlg::OnCaptionKillFocus(int controlId)
{
    takeControls();
    if (!m_dbMain.IsOpen())
        return;
    const QString text = Edit(controlId)->text();
    DeskStore::StoreCaption(m_dbMain, controlId, text);   // 1043 also sets g_addrLabel
    if (controlId == 1043)
        m_model->SetHeaderText(RecordListModel::ColAddress, text);
}

void CReceiptDlg::OnPriceKillFocus(MeteredItem item)
{
    takeControls();
    // An opened receipt shows its own prices; only a new receipt's prices are the tariff.
    if (!m_dbMain.IsOpen() || IsOpenedMode())
        return;
    DeskStore::StoreUnitPrice(m_dbMain, item, *FieldsOf(m_form, item).price);
}

void CReceiptDlg::OnReadingChanged(MeteredItem item)
{
    takeControls();
    ::OnReadingChanged(m_form, item);
    showForm();
}

void CReceiptDlg::OnPriceChanged(MeteredItem item)
{
    takeControls();
    ::OnPriceChanged(m_form, item);
    showForm();
}

void CReceiptDlg::OnChargeChanged()
{
    takeControls();
    RecomputeTotal(m_form);
    showForm();
}

// ---------------------------------------------------------------- address prefill

void CReceiptDlg::OnAddressSelected(int index)
{
    takeControls();
    if (index < 0 || IsOpenedMode())
        return;
    LoadLastReadings(m_address->itemText(index));
}

void CReceiptDlg::OnAddressEdited(const QString& text)
{
    takeControls();
    if (IsOpenedMode())
        return;
    LoadLastReadings(text);
}

void CReceiptDlg::LoadLastReadings(const QString& address)
{
    if (!m_dbMain.IsOpen())
        return;
    DeskStore::LoadLastReadings(m_dbMain, address, m_form);
    showForm();
}

// ---------------------------------------------------------------- numbering and saving

bool CReceiptDlg::IsOpenedMode() const
{
    return m_saveButton->text().contains(QStringLiteral("修改"));
}

void CReceiptDlg::OnSaveMenu()
{
    const QPoint at = m_saveButton->mapToGlobal(QPoint(0, m_saveButton->height()));
    m_saveMenu->popup(at);
}

void CReceiptDlg::OnSaveAndPrint()
{
    takeControls();
    const QString refusal = DeskStore::CheckTotal(m_form);
    if (!refusal.isEmpty()) {
        MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    PrintJobs::PrintCurrentReceipt(m_form, this);
    // The save follows whatever became of the print.
    SaveReceipt();
}

void CReceiptDlg::SaveReceipt()
{
    takeControls();
    const QString refusal = DeskStore::CheckTotal(m_form);
    if (!refusal.isEmpty()) {
        MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    const bool opened = IsOpenedMode();
    m_list->setFocus();

    if (opened)
        DeskStore::UpdateReceipt(m_dbMain, m_form);
    else
        DeskStore::InsertReceipt(m_dbMain, m_form);

    if (opened)
        RefreshRecordRow(m_nEditRow);
    else
        AppendRecordRow();

    DeskStore::StoreIssuerPayee(m_dbMain, m_form.issuer, m_form.payee);
    RecomputeSummary();
    OnNewReceipt();
}

void CReceiptDlg::OnNewReceipt()
{
    takeControls();
    const bool wasOpened = IsOpenedMode();
    if (IsNormalUser())
        SetFormEditable(true);
    m_saveButton->setText(QStringLiteral("保存并打印(&M)"));
    NextReceiptNumber();
    // Leaving an opened receipt: the tariff comes back from the price table.
    if (wasOpened)
        LoadUnitPrices();

    m_form.issueDate = QDateTime::currentDateTime();
    for (QString* s : {&m_form.address, &m_form.waterLast, &m_form.waterThis, &m_form.elecLast, &m_form.elecThis,
                       &m_form.thirdLast, &m_form.thirdThis, &m_form.rent, &m_form.cleanFee, &m_form.depositFee,
                       &m_form.manageFee, &m_form.netFee, &m_form.otherFee, &m_form.total, &m_form.remark,
                       &m_form.totalWords})
        s->clear();
    for (QString* s : {&m_form.waterAmount, &m_form.elecAmount, &m_form.thirdAmount, &m_form.waterUsed,
                       &m_form.elecUsed, &m_form.thirdUsed})
        *s = QStringLiteral("0.0");
    showForm();
}

void CReceiptDlg::SetFormEditable(bool editable)
{
    for (int id : kEditableControls)
        if (QWidget* w = Control(id))
            w->setEnabled(editable);
}

// ---------------------------------------------------------------- record list

void CReceiptDlg::LoadRecordList()
{
    const RangeStatement st = StatementForRange(m_nDisplayRange, m_range);
    if (st.sql.isEmpty()) {
        m_model->Clear();
    } else {
        m_model->Load(m_dbMain, st.sql, st.params, g_periodOn);
    }
    m_summary->setText(m_model->SummaryText(m_form.thirdCaption));
    ShowDisplayRange();
}

void CReceiptDlg::LoadRecordListFromQuery(const QString& sql, const QVariantList& params)
{
    m_model->Load(m_dbMain, sql, params, g_periodOn);
    m_summary->setText(m_model->SummaryText(m_form.thirdCaption));
    ShowDisplayRange();
}

// Only the range combo is refreshed after a listing: the rest of the form may
// hold typing that was not yet taken into m_form.
void CReceiptDlg::ShowDisplayRange()
{
    ++m_updating;
    if (m_nDisplayRange >= 0 && m_nDisplayRange < m_rangeCombo->count())
        m_rangeCombo->setCurrentIndex(m_nDisplayRange);
    --m_updating;
}

void CReceiptDlg::AppendRecordRow()
{
    const int row = m_model->AppendRow(m_form);
    SelectSavedRow(row, true);
}

void CReceiptDlg::RefreshRecordRow(int row)
{
    const int at = m_model->RefreshRow(m_form.number, m_form, row);
    if (at >= 0)
        SelectSavedRow(at, false);
}

void CReceiptDlg::SelectSavedRow(int row, bool only)
{
    if (only)
        m_list->SelectOnlyRow(row);
    else
        m_list->SelectRow(row, true);
}

void CReceiptDlg::RecomputeSummary()
{
    m_model->RecomputeSummary();
    m_summary->setText(m_model->SummaryText(m_form.thirdCaption));
}

void CReceiptDlg::OnDisplayRangeChanged(int index)
{
    takeControls();
    m_nDisplayRange = index;
    LoadRecordList();
    DeskStore::StoreDisplayRange(m_dbMain, m_nDisplayRange);
}

QList<QStringList> CReceiptDlg::SelectedRowTexts() const
{
    QList<QStringList> out;
    const QList<int> rows = m_list->SelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        out << m_model->rowTexts(*it);
    return out;
}

// ---------------------------------------------------------------- buttons of later windows

void CReceiptDlg::OnPrintPreview()
{
    takeControls();
    PrintJobs::ShowPrintPreview(m_form, this);
}

void CReceiptDlg::OnHelpInfo()
{
    OnCustomService();
}

void CReceiptDlg::OnCustomService()
{
    Services::urls().OpenUrl(IniSettings::WebSite() + QStringLiteral("/service.html"));
}

void CReceiptDlg::OnAbout() {}
void CReceiptDlg::OnSettings() {}
void CReceiptDlg::OnTenantRegister() {}
void CReceiptDlg::OnQuery() {}
void CReceiptDlg::OnDataMenu() {}
void CReceiptDlg::OnExport() {}

// ---------------------------------------------------------------- keyboard and wheel

bool CReceiptDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::FocusOut && type != QEvent::InputMethod)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);

    if (type == QEvent::InputMethod) {
        // Text from an input method obeys the number edits' filter as typed keys do.
        if (!Contains(kNumberEdits, w->objectName().toInt()))
            return false;
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        for (const QChar c : commit)
            if (!(c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
                return true;
        return false;
    }

    if (type == QEvent::FocusOut) {
        const int id = w->objectName().toInt();
        if (Contains(kCaptionEdits, id)) {
            RunHandler([&] { OnCaptionKillFocus(id); });
        } else if (id == 1010 || id == 1016 || id == 1037) {
            const MeteredItem item = id == 1010 ? MeteredItem::Water : id == 1016 ? MeteredItem::Elec : MeteredItem::Third;
            RunHandler([&] { OnPriceKillFocus(item); });
        }
        return false;
    }
    if (type == QEvent::KeyPress)
        return FilterKey(w, static_cast<QKeyEvent*>(event));

    // Wheel: the list scrolls itself; everywhere else the form's stepping runs.
    if (w == m_list || m_list->isAncestorOf(w))
        return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta == 0)
        return true;
    RunHandler([&] { OnMouseWheel(delta); });
    return true;
}

bool CReceiptDlg::FilterKey(QWidget* target, QKeyEvent* key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::NoModifier) {
        focusNextPrevChild(true);   // Enter moves on like Tab
        return true;
    }
    if (k == Qt::Key_Escape && mods == Qt::NoModifier) {
        reject();
        return true;
    }
    if (k == Qt::Key_F1 && mods == Qt::NoModifier) {
        RunHandler([this] { OnHelpInfo(); });
        return true;
    }
    if (Contains(kNumberEdits, target->objectName().toInt())) {
        const QString text = key->text();
        if (text.isEmpty() || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Delete)
            return false;   // not a character: caret keys, Delete, Tab
        const QChar c = text.at(0);
        const bool allowed = text.size() == 1 && (c == QLatin1Char('\b') || c == QLatin1Char('.')
                                                   || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
        return !allowed;
    }
    return false;
}

bool CReceiptDlg::OnMouseWheel(int delta)
{
    const bool up = delta > 0;
    QWidget* focus = QApplication::focusWidget();
    const int id = focus && focus->window() == this ? focus->objectName().toInt() : 0;

    if (Contains(kWheelReadings, id) || Contains(kWheelCharges, id)) {
        // A number field is stepped; the dates stay as they are.
        takeControls();
        QLineEdit* e = Edit(id);
        const QString stepped = StepWheelValue(e->text(), up);
        for (const EditField& f : kEditFields)
            if (f.id == id)
                m_form.*(f.member) = stepped;
        showForm();
        if (Contains(kWheelReadings, id))
            OnReadingChanged(ItemOfReading(id));
        else
            OnChargeChanged();
        return true;
    }

    // Elsewhere the wheel steps the dates of the pickers that can be changed.
    for (QDateTimeEdit* d : {m_issueDate, m_periodStart, m_periodEnd}) {
        if (!d->isEnabled())
            continue;
        d->setDateTime(d->dateTime().addDays(up ? 1 : -1));
    }
    return false;
}
