#include "desk/ui/CReceiptDlg.h"

#include "app/AppState.h"
#include "app/BookListener.h"
#include "app/FontSet.h"
#include "app/IniSettings.h"
#include "app/PgConnection.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "common/NumberValidator.h"
#include "controls/CAutoFillComboBox.h"
#include "controls/CFullTextComboBox.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/Handler.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CMeterRoundDlg.h"
#include "desk/ui/CSettingsDlg.h"
#include "desk/ui/DataMaintenanceActions.h"
#include "month/ui/CMonthBoardDlg.h"
#include "print/ui/PrintJobs.h"
#include "receipt/ItemLists.h"
#include "search/ui/CClientDlg.h"
#include "search/ui/CQueryDlg.h"
#include "update/ui/CAboutDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

using namespace ReceiptDlgControls;

namespace {

// Member of the form behind each edit of the form.
struct EditField {
    int id;
    QString ReceiptForm::*member;
};

const EditField kEditFields[] = {
    {IdAddressCaption, &ReceiptForm::addrLabel},
    {IdReceiptNumber, &ReceiptForm::number},
    {IdWaterLast, &ReceiptForm::waterLast},
    {IdWaterThis, &ReceiptForm::waterThis},
    {IdWaterUsed, &ReceiptForm::waterUsed},
    {IdWaterPrice, &ReceiptForm::waterPrice},
    {IdWaterAmount, &ReceiptForm::waterAmount},
    {IdElecLast, &ReceiptForm::elecLast},
    {IdElecThis, &ReceiptForm::elecThis},
    {IdElecUsed, &ReceiptForm::elecUsed},
    {IdElecPrice, &ReceiptForm::elecPrice},
    {IdElecAmount, &ReceiptForm::elecAmount},
    {IdThirdCaption, &ReceiptForm::thirdCaption},
    {IdThirdLast, &ReceiptForm::thirdLast},
    {IdThirdThis, &ReceiptForm::thirdThis},
    {IdThirdUsed, &ReceiptForm::thirdUsed},
    {IdThirdPrice, &ReceiptForm::thirdPrice},
    {IdThirdAmount, &ReceiptForm::thirdAmount},
    {IdRent, &ReceiptForm::rent},
    {IdCleanCaption, &ReceiptForm::cleanCaption},
    {IdCleanFee, &ReceiptForm::cleanFee},
    {IdDepositCaption, &ReceiptForm::depositCaption},
    {IdDepositFee, &ReceiptForm::depositFee},
    {IdManageCaption, &ReceiptForm::manageCaption},
    {IdManageFee, &ReceiptForm::manageFee},
    {IdNetCaption, &ReceiptForm::netCaption},
    {IdNetFee, &ReceiptForm::netFee},
    {IdOtherFee, &ReceiptForm::otherFee},
    {IdTotalWords, &ReceiptForm::totalWords},
    {IdTotal, &ReceiptForm::total},
};

// The number edits: digits and one decimal point, through CNumberValidator,
// each taking the decimals its value keeps.
struct NumberEdit {
    int id;
    int decimals;
};
const NumberEdit kNumberEdits[] = {
    {IdWaterLast, kReadingDecimals},   {IdWaterThis, kReadingDecimals}, {IdWaterPrice, kUnitPriceDecimals},
    {IdRent, kMoneyDecimals},          {IdElecLast, kReadingDecimals},  {IdElecThis, kReadingDecimals},
    {IdElecPrice, kUnitPriceDecimals}, {IdThirdLast, kReadingDecimals}, {IdCleanFee, kMoneyDecimals},
    {IdManageFee, kMoneyDecimals},     {IdDepositFee, kMoneyDecimals},  {IdNetFee, kMoneyDecimals},
    {IdOtherFee, kMoneyDecimals},      {IdThirdThis, kReadingDecimals}, {IdThirdPrice, kUnitPriceDecimals}};
// Readings and charges the mouse wheel steps.
const int kWheelReadings[] = {IdWaterLast, IdWaterThis, IdElecLast, IdElecThis, IdThirdLast, IdThirdThis};
const int kWheelCharges[] = {IdRent, IdCleanFee, IdDepositFee, IdManageFee, IdNetFee, IdOtherFee};
// The caption edits stored whenever they lose the focus.
const int kCaptionEdits[] = {IdDepositCaption, IdCleanCaption, IdManageCaption,
                             IdNetCaption,     IdThirdCaption, IdAddressCaption};
// The controls an opened receipt locks for a normal user, in this order.
const int kEditableControls[] = {
    IdAddress,     IdRemark,   IdPayee,     IdIssueDate, IdSaveButton, IdIssuer,    IdTotal,      IdTotalWords,
    IdCleanFee,    IdElecUsed, IdWaterUsed, IdRent,      IdElecLast,   IdWaterLast, IdManageFee,  IdElecAmount,
    IdWaterAmount, IdNetFee,   IdElecThis,  IdWaterThis, IdOtherFee,   IdElecPrice, IdWaterPrice, IdDepositFee,
};

template <size_t N>
bool Contains(const int (&list)[N], int id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

MeteredItem ItemOfReading(int id)
{
    if (id == IdWaterLast || id == IdWaterThis)
        return MeteredItem::Water;
    if (id == IdElecLast || id == IdElecThis)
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
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("KelvaroV" BRENNIX_VERSION));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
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
        c->setValidator(new CPlainTextValidator(c)); // no control characters typed or pasted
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
    addrRow->addWidget(caption(IdAddressCaption, frame));
    m_address = autoCombo(IdAddress, frame);
    m_address->setMinimumWidth(200);
    addrRow->addWidget(m_address, 1);
    addrRow->addSpacing(12);
    m_periodCheck = new QCheckBox(QStringLiteral("收费时段："), frame);
    reg(m_periodCheck, IdPeriodCheck);
    addrRow->addWidget(m_periodCheck);
    m_periodStart = datePicker(IdPeriodStart, frame);
    addrRow->addWidget(m_periodStart);
    addrRow->addWidget(label(QStringLiteral("至"), frame, Qt::AlignCenter));
    m_periodEnd = datePicker(IdPeriodEnd, frame);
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
    reg(m_editPricesCheck, IdEditPricesCheck);
    meter->addWidget(m_editPricesCheck, 0, 4, Qt::AlignCenter);
    meter->addWidget(label(QStringLiteral("金额"), frame, Qt::AlignCenter), 0, 5);
    const int meterIds[3][5] = {{IdWaterLast, IdWaterThis, IdWaterUsed, IdWaterPrice, IdWaterAmount},
                                {IdElecLast, IdElecThis, IdElecUsed, IdElecPrice, IdElecAmount},
                                {IdThirdLast, IdThirdThis, IdThirdUsed, IdThirdPrice, IdThirdAmount}};
    meter->addWidget(label(QStringLiteral("水费(吨)"), frame), 1, 0);
    for (int c = 0; c < 5; ++c)
        meter->addWidget(edit(meterIds[0][c], frame, c == 2 || c == 3 || c == 4), 1, c + 1);
    meter->addWidget(label(QStringLiteral("电费(度)"), frame), 2, 0);
    for (int c = 0; c < 5; ++c)
        meter->addWidget(edit(meterIds[1][c], frame, c == 2 || c == 3 || c == 4), 2, c + 1);
    meter->addWidget(caption(IdThirdCaption, frame), 3, 0, Qt::AlignRight);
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
    charges->addWidget(edit(IdRent, frame), 0, 1);
    charges->addWidget(caption(IdCleanCaption, frame), 0, 2, Qt::AlignRight);
    charges->addWidget(edit(IdCleanFee, frame), 0, 3);
    charges->addWidget(caption(IdDepositCaption, frame), 0, 4, Qt::AlignRight);
    charges->addWidget(edit(IdDepositFee, frame), 0, 5);
    charges->addWidget(caption(IdManageCaption, frame), 0, 6, Qt::AlignRight);
    charges->addWidget(edit(IdManageFee, frame), 0, 7);
    charges->addWidget(caption(IdNetCaption, frame), 1, 0, Qt::AlignRight);
    charges->addWidget(edit(IdNetFee, frame), 1, 1);
    charges->addWidget(label(QStringLiteral("其他"), frame), 1, 2);
    charges->addWidget(edit(IdOtherFee, frame), 1, 3);
    charges->addWidget(label(QStringLiteral("备注"), frame), 1, 4);
    m_remark = autoCombo(IdRemark, frame);
    charges->addWidget(m_remark, 1, 5, 1, 3);

    charges->addWidget(HLine(frame), 2, 0, 1, 8);

    charges->addWidget(label(QStringLiteral("合计人民币\n   (大写)"), frame), 3, 0);
    charges->addWidget(edit(IdTotalWords, frame, true), 3, 1, 1, 3);
    charges->addWidget(label(QStringLiteral("￥："), frame), 3, 4);
    charges->addWidget(edit(IdTotal, frame, true), 3, 5);
    m_roundCheck = new QCheckBox(QStringLiteral("取整"), frame);
    reg(m_roundCheck, IdRoundCheck);
    charges->addWidget(m_roundCheck, 3, 6, 1, 2);
    charges->addWidget(label(QStringLiteral("开票人:"), frame), 4, 0);
    m_issuer = autoCombo(IdIssuer, frame);
    charges->addWidget(m_issuer, 4, 1);
    charges->addWidget(label(QStringLiteral("收款人:"), frame), 4, 2);
    m_payee = autoCombo(IdPayee, frame);
    charges->addWidget(m_payee, 4, 3);
    charges->addWidget(label(QStringLiteral("开票日期:"), frame), 4, 4);
    m_issueDate = datePicker(IdIssueDate, frame);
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
    auto* number = edit(IdReceiptNumber, this, true, 100);
    number->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    number->setAlignment(Qt::AlignCenter);
    noRow->addWidget(number, 1);
    right->addSpacing(8);
    right->addLayout(noRow);
    m_itemRows = new CFullTextComboBox(this);
    reg(m_itemRows, IdItemRows);
    m_itemRows->addItems({QStringLiteral("两行项目"), QStringLiteral("三行项目")});
    right->addWidget(m_itemRows);
    right->addStretch(1);
    right->addWidget(button(IdMonthButton, QStringLiteral("本月收费(&Y)..."), this));
    right->addSpacing(10);
    right->addWidget(button(IdTenantButton, QStringLiteral("租户管理(&R)..."), this));
    right->addWidget(button(IdSettingsButton, QStringLiteral("设置(&T)..."), this));
    right->addSpacing(10);
    right->addWidget(button(IdNewButton, QStringLiteral("新建(&N)"), this));
    right->addWidget(button(IdPreviewButton, QStringLiteral("打印预览(&V)..."), this));
    m_saveButton = static_cast<QPushButton*>(button(IdSaveButton, QStringLiteral("打印并保存(&P)"), this));
    m_saveButton->setMinimumHeight(40);
    right->addWidget(m_saveButton);
    right->addSpacing(4);
    for (int id : {IdMonthButton, IdTenantButton, IdSettingsButton, IdNewButton, IdPreviewButton, IdSaveButton})
        Control(id)->setMinimumWidth(140);

    // Hidden "show all" button of the list.
    auto* showAll = button(IdShowAllButton, QStringLiteral("显示全部(&A)"), this);
    showAll->setVisible(false);

    root->addWidget(HLine(this));

    // Hints and display range.
    auto* hints = new QHBoxLayout;
    root->addLayout(hints);
    auto* hint1 = new QLabel(QStringLiteral("[鼠标双击查看修改，可按住Shift或Ctrl键选中多条记录批量打印]"), this);
    reg(hint1, IdListHint);
    hint1->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    hints->addWidget(hint1);
    hints->addStretch(1);
    auto* rangeLabel = new QLabel(QStringLiteral(" 显示范围："), this);
    reg(rangeLabel, IdRangeLabel);
    rangeLabel->setStyleSheet(QStringLiteral("color: rgb(0,159,0);"));
    hints->addWidget(rangeLabel);
    m_rangeCombo = new QComboBox(this);
    reg(m_rangeCombo, IdDisplayRange);
    m_rangeCombo->addItems(DisplayRangeTexts());
    m_rangeCombo->setMinimumWidth(130);
    hints->addWidget(m_rangeCombo);
    hints->addStretch(1);
    auto* hint2 = new QLabel(QStringLiteral("[下方列表记录点鼠标右键打印]"), this);
    reg(hint2, IdPrintHint);
    hint2->setStyleSheet(QStringLiteral("color: rgb(159,0,0);"));
    hints->addWidget(hint2);

    // The record list and its summary line.
    m_list = new CSortListCtrl(this);
    reg(m_list, IdRecordList);
    m_model = new RecordListModel(this);
    m_list->setModel(m_model);
    m_list->setMinimumHeight(180);
    root->addWidget(m_list, 1);

    m_summary = new QLabel(QStringLiteral("汇总情况："), this);
    reg(m_summary, IdSummary);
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
    bottom->addWidget(button(IdAboutButton, QStringLiteral("关于(&A)..."), this));
    bottom->addStretch(1);
    bottom->addWidget(button(IdQueryButton, QStringLiteral("查询(&S)..."), this));
    bottom->addWidget(button(IdDataButton, QStringLiteral("管理数据(&M)..."), this));
    bottom->addWidget(button(IdExportButton, QStringLiteral("导出详细表(&E)"), this));
    bottom->addWidget(button(IdServiceButton, QStringLiteral("定制(&D)..."), this));
    for (int id : {IdAboutButton, IdQueryButton, IdDataButton, IdExportButton, IdServiceButton})
        Control(id)->setMinimumWidth(120);

    // The save menu under the save button.
    m_saveMenu = new QMenu(QStringLiteral("保存菜单"), this);
    m_saveMenu->setObjectName(QString::number(IdSaveMenu));
    QAction* saveAndPrint = m_saveMenu->addAction(QStringLiteral("保存并打印(&P)"));
    saveAndPrint->setObjectName(QString::number(IdCmdSaveAndPrint));
    QAction* saveOnly = m_saveMenu->addAction(QStringLiteral("仅保存(&S)"));
    saveOnly->setObjectName(QString::number(IdCmdSaveOnly));

    const auto addCommand = [](QMenu* menu, int id, const QString& text) {
        menu->addAction(text)->setObjectName(QString::number(id));
    };
    // The record list's context menu.
    m_recordMenu = new QMenu(this);
    m_recordMenu->setObjectName(QString::number(IdRecordMenu));
    addCommand(m_recordMenu, IdCmdDeleteRecords, QStringLiteral("删除记录(&D)"));
    m_recordMenu->addSeparator();
    addCommand(m_recordMenu, IdCmdQueryTenant, QStringLiteral("查询租户(&C)"));
    m_recordMenu->addSeparator();
    addCommand(m_recordMenu, IdCmdPrintSelected, QStringLiteral("打印选中记录(&P)"));
    addCommand(m_recordMenu, IdCmdSavePdf, QStringLiteral("另存为PDF(&F)..."));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    // The data menu under "管理数据(&M)...".
    m_dataMenu = new QMenu(QStringLiteral("数据菜单"), this);
    m_dataMenu->setObjectName(QString::number(IdDataMenu));
    addCommand(m_dataMenu, IdCmdRestore, QStringLiteral("导入恢复数据库(&I)"));
    m_dataMenu->addSeparator();
    addCommand(m_dataMenu, IdCmdBackup, QStringLiteral("导出备份数据库(&O)"));
    m_dataMenu->addSeparator();
    addCommand(m_dataMenu, IdCmdRestart, QStringLiteral("重新开始记账（慎用！）"));

    for (const NumberEdit& n : kNumberEdits)
        Edit(n.id)->setValidator(new CNumberValidator(n.decimals, Edit(n.id)));
    SetTypingOrder();

    resize(1010, 700); // fits a 1024 x 768 screen with its title bar
}

void CReceiptDlg::SetTypingOrder()
{
    // Enter and Tab visit what is typed for each receipt, from the address
    // through the readings and charges to the staff and dates. The captions
    // and the computed fields are reached by the mouse only, so a fee typed
    // after Enter never lands in a caption.
    for (int id : kCaptionEdits)
        Control(id)->setFocusPolicy(Qt::ClickFocus);
    for (const EditField& f : kEditFields)
        if (Edit(f.id)->isReadOnly())
            Edit(f.id)->setFocusPolicy(Qt::ClickFocus);
    const int chain[] = {IdAddress,    IdWaterLast, IdWaterThis, IdWaterPrice,  IdElecLast,    IdElecThis,
                         IdElecPrice,  IdThirdLast, IdThirdThis, IdThirdPrice,  IdRent,        IdCleanFee,
                         IdDepositFee, IdManageFee, IdNetFee,    IdOtherFee,    IdRemark,      IdRoundCheck,
                         IdIssuer,     IdPayee,     IdIssueDate, IdPeriodCheck, IdPeriodStart, IdPeriodEnd,
                         IdItemRows,   IdSaveButton};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(Control(chain[i - 1]), Control(chain[i]));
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
    for (int id : {IdWaterLast, IdWaterThis, IdElecLast, IdElecThis, IdThirdLast, IdThirdThis}) {
        const MeteredItem item = ItemOfReading(id);
        connect(Edit(id), &QLineEdit::textChanged, this, [this, item] {
            if (!m_updating)
                RunHandler([&] { OnReadingChanged(item); });
        });
    }
    const std::pair<int, MeteredItem> prices[] = {{IdWaterPrice, MeteredItem::Water},
                                                  {IdElecPrice, MeteredItem::Elec},
                                                  {IdThirdPrice, MeteredItem::Third}};
    for (const auto& [id, item] : prices) {
        const MeteredItem it = item;
        connect(Edit(id), &QLineEdit::textChanged, this, [this, it] {
            if (!m_updating)
                RunHandler([&] { OnPriceChanged(it); });
        });
    }
    for (int id : {IdRent, IdCleanFee, IdManageFee, IdDepositFee, IdNetFee, IdOtherFee}) {
        connect(Edit(id), &QLineEdit::textChanged, this, [this] {
            if (!m_updating)
                RunHandler([&] { OnChargeChanged(); });
        });
    }

    // Whatever the operator types into the receipt makes it unsaved input.
    const auto markTyped = [this] {
        if (!m_updating)
            m_dirty = true;
    };
    for (const NumberEdit& n : kNumberEdits)
        connect(Edit(n.id), &QLineEdit::textEdited, this, markTyped);
    for (QComboBox* combo : {static_cast<QComboBox*>(m_address), static_cast<QComboBox*>(m_remark),
                             static_cast<QComboBox*>(m_issuer), static_cast<QComboBox*>(m_payee)}) {
        connect(combo, &QComboBox::activated, this, markTyped);
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, markTyped);
    }
    for (QDateTimeEdit* d : {m_issueDate, m_periodStart, m_periodEnd})
        connect(d, &QDateTimeEdit::dateTimeChanged, this, markTyped);

    connect(m_itemRows, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnItemRowModeChanged));
    connect(m_roundCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnRoundClicked));
    connect(m_periodCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnPeriodClicked));
    connect(m_editPricesCheck, &QCheckBox::clicked, this, Handler(this, &CReceiptDlg::OnEditPricesClicked));
    connect(m_rangeCombo, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnDisplayRangeChanged));
    connect(m_address, &QComboBox::activated, this, Handler(this, &CReceiptDlg::OnAddressSelected));
    connect(m_address, &CAutoFillComboBox::textEditedByUser, this, Handler(this, &CReceiptDlg::OnAddressEdited));

    auto clicked = [this](int id, void (CReceiptDlg::*method)()) {
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this, Handler(this, method));
    };
    clicked(IdSaveButton, &CReceiptDlg::OnSaveMenu);
    clicked(IdNewButton, &CReceiptDlg::OnNewReceipt);
    clicked(IdPreviewButton, &CReceiptDlg::OnPrintPreview);
    clicked(IdShowAllButton, &CReceiptDlg::LoadRecordList);
    clicked(IdAboutButton, &CReceiptDlg::OnAbout);
    clicked(IdSettingsButton, &CReceiptDlg::OnSettings);
    clicked(IdTenantButton, &CReceiptDlg::OnTenantRegister);
    clicked(IdMonthButton, &CReceiptDlg::OnMonthBoard);
    clicked(IdQueryButton, &CReceiptDlg::OnQuery);
    clicked(IdDataButton, &CReceiptDlg::OnDataMenu);
    clicked(IdExportButton, &CReceiptDlg::OnExport);
    clicked(IdServiceButton, &CReceiptDlg::OnCustomService);

    connect(m_saveMenu->findChild<QAction*>(QString::number(IdCmdSaveAndPrint)), &QAction::triggered, this,
            Handler(this, &CReceiptDlg::OnSaveAndPrint));
    connect(m_saveMenu->findChild<QAction*>(QString::number(IdCmdSaveOnly)), &QAction::triggered, this,
            Handler(this, &CReceiptDlg::SaveReceipt));

    connect(m_list, &QAbstractItemView::doubleClicked, this, Handler(this, &CReceiptDlg::OnRecordDblClk));
    connect(m_list, &QWidget::customContextMenuRequested, this, Handler(this, &CReceiptDlg::OnRecordRightClick));
    const auto command = [this](int id, void (CReceiptDlg::*method)()) {
        connect(Command(id), &QAction::triggered, this, Handler(this, method));
    };
    command(IdCmdDeleteRecords, &CReceiptDlg::OnDeleteRecords);
    command(IdCmdQueryTenant, &CReceiptDlg::OnQueryTenant);
    command(IdCmdPrintSelected, &CReceiptDlg::OnPrintSelected);
    command(IdCmdSavePdf, &CReceiptDlg::OnSavePdf);
    command(IdCmdRestore, &CReceiptDlg::OnRestoreDatabase);
    command(IdCmdBackup, &CReceiptDlg::OnBackupDatabase);
    command(IdCmdRestart, &CReceiptDlg::OnRestartBookkeeping);
}

QAction* CReceiptDlg::Command(int id) const
{
    return findChild<QAction*>(QString::number(id));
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
    const double scale =
        std::max(1.0, (m_list->fontMetrics().horizontalAdvance(QStringLiteral("2026-06-30至2026-07-30")) + 10) /
                          double(columns[RecordListModel::ColPeriod].width));
    for (int c = 0; c < RecordListModel::ColumnCount; ++c)
        m_list->SetColumnWidth(c, int(columns[size_t(c)].width * scale + 0.5));
    // 序号 shows seven digits whole (a list of a million receipts and more).
    m_list->SetColumnWidth(RecordListModel::ColSeq,
                           std::max(m_list->columnWidth(RecordListModel::ColSeq),
                                    m_list->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12));

    setWindowTitle(QStringLiteral("KelvaroV" BRENNIX_VERSION " —— 用户：") + g_userName + QStringLiteral("（") +
                   (IsNormalUser() ? QStringLiteral("普通用户") : QStringLiteral("管理员")) + QStringLiteral("）"));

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
    // Listening first: a receipt saved elsewhere while the list is read is announced.
    StartListening();
    LoadRecordList();
    m_dbAux.Close();
}

void CReceiptDlg::StartListening()
{
    if (!m_dbMain.IsServer() || m_listener)
        return;
    m_model->KeepReceiptIds(true);
    m_listener = new BookListener(*m_dbMain.Location().server, this);
    connect(m_listener, &BookListener::receiptsChanged, this, &CReceiptDlg::OnReceiptsChanged);
    connect(m_model, &RecordListModel::changesFailed, this, [this] { RetryReceiptChanges(false); });
    m_listener->Start();
}

// Receipts another desk saved, changed or deleted (this desk's own come back
// too, and change nothing): the list takes them in place; the previewed
// number of a new receipt is read again.
void CReceiptDlg::OnReceiptsChanged(const ReceiptChanges& changes)
{
    // The newest twenty change with each new receipt: they are listed again.
    const bool reload =
        changes.reload || m_reloadWanted || (!m_queryListed && m_nDisplayRange == Last20 && !changes.IsEmpty());
    try {
        if (reload) {
            m_reloadWanted = false;
            if (m_queryListed) {
                const QString sql = m_model->ListingSql();
                const QVariantList params = m_model->ListingParams();
                LoadRecordListFromQuery(sql, params);
            } else {
                LoadRecordList();
            }
        } else {
            m_model->ApplyChanges(changes);
        }
    } catch (const DbError&) {
        // The server is out of reach: the changes wait in the list and are
        // tried again, without a message at each announcement (a save says it).
        RetryReceiptChanges(reload);
        return;
    }
    if (!IsOpenedMode()) {
        try {
            NextReceiptNumber();
        } catch (const DbError&) {
            // The number is read again at the next announcement and before a save.
        }
    }
}

void CReceiptDlg::RetryReceiptChanges(bool reload)
{
    m_reloadWanted = m_reloadWanted || reload;
    if (m_retryPosted)
        return;
    m_retryPosted = true;
    QTimer::singleShot(BookListener::kRetryMs, this, [this] {
        m_retryPosted = false;
        OnReceiptsChanged(ReceiptChanges());
    });
}

bool CReceiptDlg::CanStoreSettings() const
{
    // Settings are stored as they change; a database that cannot be opened or
    // written keeps them for this session only, without a message at each change.
    return m_dbMain.IsOpen() && !m_dbMain.IsReadOnly();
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
    const QStringList items = ItemLists::LoadItems(m_dbAux, table);
    m_dbAux.Close();
    auto* autoFill = qobject_cast<CAutoFillComboBox*>(combo);
    for (const QString& item : items) {
        if (autoFill)
            autoFill->AddSortedItem(item);
        else
            combo->addItem(item);
    }
    showForm(); // the edit part keeps the form's text
}

void CReceiptDlg::FillStaffCombos()
{
    m_issuer->clear();
    m_payee->clear();
    if (!OpenAux())
        return;
    const QStringList people = ItemLists::LoadItems(m_dbAux, QStringLiteral("people_items"));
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
    Edit(IdReceiptNumber)->setText(m_form.number);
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
    for (int id : {IdThirdLast, IdThirdThis, IdThirdPrice})
        Control(id)->setEnabled(three);
}

void CReceiptDlg::OnItemRowModeChanged(int)
{
    ApplyItemRowMode();
    // The zeroed (or restored) third row's consumption and amount follow its readings.
    RecomputeForm(m_form);
    showForm();
    if (CanStoreSettings())
        DeskStore::StoreItemRowMode(m_dbMain, m_form.itemRowMode);
}

void CReceiptDlg::OnRoundClicked()
{
    takeControls();
    ApplyRoundingClicked(m_form);
    showForm();
    if (CanStoreSettings())
        DeskStore::StoreRounding(m_dbMain, m_form.round);
}

void CReceiptDlg::OnPeriodClicked()
{
    takeControls();
    if (CanStoreSettings()) {
        try {
            DeskStore::StorePeriod(m_dbMain, m_form.period);
        } catch (const DbError&) {
            // Not stored, so not in use: the box shows the period as it was.
            m_form.period = g_periodOn;
            m_periodCheck->setChecked(m_form.period);
            throw;
        }
    } else {
        Settings::UsePeriod(m_form.period);
    }
    m_periodStart->setEnabled(m_form.period);
    m_periodEnd->setEnabled(m_form.period);
}

void CReceiptDlg::OnEditPricesClicked()
{
    takeControls();
    ApplyUnitPriceEditable();
}

void CReceiptDlg::ApplyUnitPriceEditable()
{
    for (int id : {IdWaterPrice, IdElecPrice, IdThirdPrice}) {
        QLineEdit* e = Edit(id);
        e->setReadOnly(!m_form.editPrices);
        e->setFocusPolicy(m_form.editPrices ? Qt::StrongFocus : Qt::ClickFocus);
        e->style()->unpolish(e);
        e->style()->polish(e);
    }
}

void CReceiptDlg::OnCaptionKillFocus(int controlId)
{
    takeControls();
    if (!CanStoreSettings())
        return;
    const QString text = Edit(controlId)->text();
    DeskStore::StoreCaption(m_dbMain, controlId, text); // IdAddressCaption also sets g_addrLabel
    if (controlId == IdAddressCaption)
        m_model->SetHeaderText(RecordListModel::ColAddress, text);
}

void CReceiptDlg::OnPriceKillFocus(MeteredItem item)
{
    takeControls();
    // An opened receipt shows its own prices; only a new receipt's prices are the tariff.
    if (!CanStoreSettings() || IsOpenedMode())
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
    // Filled in a copy: a lookup that fails half-way leaves the form as it was.
    ReceiptForm looked = m_form;
    try {
        DeskStore::LoadLastReadings(m_dbMain, address, looked);
    } catch (const DbError& e) {
        // Typing an address looks it up at every key: a server out of reach
        // is said at the first key, and the clerk types on; saving says it again.
        if (e.text() != ServerLostText())
            throw;
        if (std::exchange(m_lookupServerLost, true))
            return;
        throw;
    }
    m_lookupServerLost = false;
    m_form = looked;
    showForm();
}

// ---------------------------------------------------------------- numbering and saving

void CReceiptDlg::SetFormMode(FormMode mode)
{
    m_mode = mode;
    // &P: Alt+M belongs to "管理数据(&M)...".
    m_saveButton->setText(mode == FormMode::OpenedReceipt ? QStringLiteral("修改并打印(&P)")
                                                          : QStringLiteral("保存并打印(&P)"));
}

void CReceiptDlg::OnSaveMenu()
{
    const QPoint at = m_saveButton->mapToGlobal(QPoint(0, m_saveButton->height()));
    m_saveMenu->popup(at);
}

bool CReceiptDlg::RefuseToStore()
{
    QString refusal = DeskStore::CheckTotal(m_form);
    if (refusal.isEmpty()) {
        const QString field = UnprintableAmountField(m_form);
        if (!field.isEmpty())
            refusal = UnprintableAmountMessage(field);
    }
    if (refusal.isEmpty())
        return false;
    MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
    return true;
}

void CReceiptDlg::OnSaveAndPrint()
{
    StoreReceipt(true);
}

void CReceiptDlg::SaveReceipt()
{
    StoreReceipt(false);
}

void CReceiptDlg::StoreReceipt(bool print)
{
    takeControls();
    if (RefuseToStore())
        return;
    // A template that cannot print refuses before the receipt is numbered and saved.
    if (print && PrintJobs::RefuseUnprintableStyle(PrintJobs::CurrentReceiptStyle()))
        return;
    const bool opened = IsOpenedMode();
    m_list->setFocus();

    // The receipt is stored first: a new receipt's number is only final once
    // it is saved, and the paper must carry the number the database holds.
    if (opened) {
        DeskStore::SaveChangedReceipt(m_dbMain, m_form);
    } else {
        const QString shown = m_form.number;
        if (DeskStore::SaveNewReceipt(m_dbMain, m_form)) {
            showForm();
            MessageBox(DeskStore::NumberTakenText(shown, m_form.number), QString(), Prompt::Information, Prompt::Ok);
        }
    }
    m_dirty = false;

    if (opened)
        RefreshRecordRow(m_nEditRow);
    else
        AppendRecordRow();
    RecomputeSummary();

    if (print)
        PrintJobs::PrintCurrentReceipt(m_form, this);
    OnNewReceipt();
}

void CReceiptDlg::OnNewReceipt()
{
    takeControls();
    const bool wasOpened = IsOpenedMode();
    if (IsNormalUser())
        SetFormEditable(true);
    SetFormMode(FormMode::NewReceipt);
    m_lookupServerLost = false;
    NextReceiptNumber();
    // Leaving an opened receipt: the tariff comes back from the price table.
    if (wasOpened)
        LoadUnitPrices();

    m_form.issueDate = QDateTime::currentDateTime();
    for (QString* s :
         {&m_form.address, &m_form.waterLast, &m_form.waterThis, &m_form.elecLast, &m_form.elecThis, &m_form.thirdLast,
          &m_form.thirdThis, &m_form.rent, &m_form.cleanFee, &m_form.depositFee, &m_form.manageFee, &m_form.netFee,
          &m_form.otherFee, &m_form.total, &m_form.remark, &m_form.totalWords})
        s->clear();
    for (QString* s : {&m_form.waterAmount, &m_form.elecAmount, &m_form.thirdAmount, &m_form.waterUsed,
                       &m_form.elecUsed, &m_form.thirdUsed})
        *s = QStringLiteral("0.0");
    ::ApplyItemRowMode(m_form); // a hidden third row stays at zero
    showForm();
    m_dirty = false;
}

bool CReceiptDlg::ConfirmDropUnsavedInput()
{
    // 否 is the default: a stray Escape followed by Enter keeps the receipt.
    return !m_dirty || MessageBox(QStringLiteral("当前收据尚未保存，确定退出吗？"), QString(), Prompt::Question,
                                  Prompt::YesNoDefaultNo) == Prompt::AnswerYes;
}

void CReceiptDlg::reject()
{
    if (ConfirmDropUnsavedInput())
        QDialog::reject();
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
    m_queryListed = false;
    // The bounds follow the clock: a window left open past midnight lists the new day.
    const RangeStatement st = StatementForRange(m_nDisplayRange, ComputeRangeBounds(m_clock()));
    if (st.sql.isEmpty()) {
        m_model->Clear();
        RecomputeSummary();
    } else {
        FillRecordList(st.sql, st.params);
    }
    ShowDisplayRange();
}

void CReceiptDlg::LoadRecordListFromQuery(const QString& sql, const QVariantList& params)
{
    m_queryListed = true;
    FillRecordList(sql, params);
    ShowDisplayRange();
}

// The top of the list is listed before this returns, the rest fills in the
// background while the window stays usable; the summary line follows the model.
void CReceiptDlg::FillRecordList(const QString& sql, const QVariantList& params)
{
    connect(m_model, &RecordListModel::summaryChanged, this, &CReceiptDlg::RecomputeSummary, Qt::UniqueConnection);
    disconnect(m_model, &RecordListModel::fillFailed, this, nullptr);
    connect(m_model, &RecordListModel::fillFailed, this,
            [this](const QString& error) { MessageBox(error, QString(), Prompt::Stop, Prompt::Ok); });
    const int screenRows =
        m_list->viewport()->height() / std::max(1, m_list->verticalHeader()->defaultSectionSize()) + 1;
    try {
        m_model->StartFill(m_dbMain, sql, params, g_periodOn, QDate::currentDate(), std::max(64, screenRows));
    } catch (...) {
        RecomputeSummary();
        throw;
    }
    // A new listing opens at its top row, wherever the last one was scrolled
    // to (a save scrolls to the row it appends at the bottom).
    m_list->scrollToTop();
    RecomputeSummary();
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

// The model keeps its sums as rows come, go and change; only the line is written here.
void CReceiptDlg::RecomputeSummary()
{
    m_summary->setText(m_model->SummaryText(m_form.thirdCaption));
}

void CReceiptDlg::OnDisplayRangeChanged(int index)
{
    takeControls();
    m_nDisplayRange = index;
    // Stored before the listing: a write waits while a fill reads.
    if (CanStoreSettings())
        DeskStore::StoreDisplayRange(m_dbMain, m_nDisplayRange);
    LoadRecordList();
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
    const QString field = UnprintableAmountField(m_form);
    if (!field.isEmpty()) {
        MessageBox(UnprintableAmountMessage(field), QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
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

void CReceiptDlg::OnAbout()
{
    // A newer release found by the check asks first when the form holds typing.
    CAboutDlg dlg(nullptr, [this] { return m_dirty; });
    dlg.exec();
}
void CReceiptDlg::OnSettings()
{
    {
        CSettingsDlg dlg;
        dlg.exec();
    }
    // The item lists may have changed: the form's lists are read again.
    FillItemCombo(QStringLiteral("addr_items"), m_address);
    FillItemCombo(QStringLiteral("remark_items"), m_remark);
    FillStaffCombos();
}
void CReceiptDlg::OnTenantRegister()
{
    CClientDlg dlg(QString(), this);
    dlg.exec();
}

void CReceiptDlg::OnMonthBoard()
{
    // The board runs the callbacks in its handlers: a database error keeps it open.
    CMonthBoardDlg dlg(
        m_dbMain, [this](const QString& address) { PrepareRoom(address); },
        [this](const QString& number) { OpenReceiptNumber(number); },
        [this](const Month::YearMonth& month, QWidget* parent) { OpenMeterRound(month, parent); }, this);
    dlg.exec();
}

void CReceiptDlg::OpenMeterRound(const Month::YearMonth& month, QWidget* parent)
{
    takeControls(); // today's unit prices, item rows, rounding, issuer and payee as the form shows them
    // The generated receipts print as "打印选中记录" and "另存为PDF" do: two a
    // sheet on A4 and B5, each read back from the book.
    CMeterRoundDlg::Output output;
    output.print = [this](const QStringList& numbers, QWidget* window) {
        PrintJobs::PrintReceiptNumbers(numbers, m_form, window);
    };
    output.savePdf = [this](const QStringList& numbers, QWidget*) {
        SavePdfAs(numbers.first(), numbers.size() > 1 ? numbers.last() : QString(),
                  [this, &numbers](const QString& path) {
                      return PrintJobs::SaveReceiptNumbersAsPdf(numbers, m_form, path, &m_dbMain);
                  });
    };
    CMeterRoundDlg dlg(m_dbMain, m_form, month, output, parent);
    dlg.exec();
    if (dlg.GeneratedNumbers().isEmpty())
        return;
    LoadRecordList();
    if (!IsOpenedMode())
        NextReceiptNumber();
}

// As choosing the address does; an opened receipt first gives way to a new one.
void CReceiptDlg::PrepareRoom(const QString& address)
{
    takeControls();
    if (IsOpenedMode()) {
        if (!ConfirmDropUnsavedInput())
            return;
        OnNewReceipt();
    }
    m_form.address = address;
    LoadLastReadings(address);
}

// As a double-click on the list does, with the receipt's row selected when it is listed.
void CReceiptDlg::OpenReceiptNumber(const QString& number)
{
    const int row = m_model->FindReceipt(number);
    if (row >= 0)
        SelectSavedRow(row, true);
    OpenSavedReceipt(number, row);
}

void CReceiptDlg::OnQueryTenant()
{
    const QList<int> rows = m_list->SelectedRows();
    if (rows.isEmpty())
        return;
    CClientDlg dlg(m_model->rowTexts(rows.first()).value(RecordListModel::ColAddress), this);
    dlg.exec();
}

void CReceiptDlg::OnQuery()
{
    // Each search lists its result behind the dialog, which stays open.
    CQueryDlg dlg([this](const QString& sql, const QVariantList& params) { LoadRecordListFromQuery(sql, params); },
                  this);
    dlg.PlaceOutside(m_list); // the rows found stay in sight
    dlg.exec();
}

void CReceiptDlg::OnDataMenu()
{
    // Restore and a fresh start overwrite every receipt: administrators only.
    for (int id : {IdCmdRestore, IdCmdRestart})
        Command(id)->setEnabled(!IsNormalUser());
    m_dataMenu->popup(Control(IdDataButton)->mapToGlobal(QPoint(0, Control(IdDataButton)->height())));
}
void CReceiptDlg::OnExport()
{
    m_model->WaitForFill(); // the whole list, never one still filling
    DataMaintenanceActions::ExportCsv(this, *m_model);
}

void CReceiptDlg::OnRestoreDatabase()
{
    m_model->WaitForFill(); // no reader of the list left on the file it replaces
    DataMaintenanceActions::RestoreDatabase(this, m_dbMain);
}

void CReceiptDlg::OnBackupDatabase()
{
    DataMaintenanceActions::BackupDatabase(this, m_dbMain);
}

void CReceiptDlg::OnRestartBookkeeping()
{
    m_model->WaitForFill();
    DataMaintenanceActions::RestartBookkeeping(this, m_dbMain);
}

// ---------------------------------------------------------------- record actions

void CReceiptDlg::OnRecordDblClk()
{
    const QList<int> rows = m_list->SelectedRows();
    if (rows.isEmpty()) {
        MessageBox(QStringLiteral("请选择需要查看的项!"), QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
        return;
    }
    OpenSavedReceipt(m_model->rowTexts(rows.first()).value(RecordListModel::ColNo), rows.first());
}

void CReceiptDlg::OpenSavedReceipt(const QString& number, int row)
{
    takeControls();
    // Opening a receipt replaces the form.
    if (!ConfirmDropUnsavedInput())
        return;
    m_nEditRow = row;
    if (IsNormalUser())
        SetFormEditable(false);
    SetFormMode(FormMode::OpenedReceipt);
    DeskStore::LoadReceipt(m_dbMain, number, m_form, m_clock().date());
    showForm();
    ApplyItemRowMode();
    m_dirty = false;
}

void CReceiptDlg::OnRecordRightClick()
{
    if (m_list->SelectedRows().isEmpty())
        return;
    // A normal user's receipts are read-only: no deleting, no printing, and
    // no PDF copy, which is the same copy on another medium.
    for (int id : {IdCmdDeleteRecords, IdCmdPrintSelected, IdCmdSavePdf})
        Command(id)->setEnabled(!IsNormalUser());
    m_recordMenu->popup(QCursor::pos());
}

void CReceiptDlg::OnDeleteRecords()
{
    const QList<int> rows = m_list->SelectedRows();
    if (!rows.isEmpty()) {
        const bool one = rows.size() == 1;
        const QString question =
            one ? QStringLiteral("确定要删除此项交易记录吗?") : QStringLiteral("确定要删除选中的多条交易记录吗?");
        if (MessageBox(question, QStringLiteral("确认"), Prompt::Warning, Prompt::OkCancel) != Prompt::AnswerOk)
            return;
        // The form is cleared after a delete: typing not yet saved is asked for
        // first, and kept with the receipts when the answer is 否.
        if (!ConfirmDropUnsavedInput())
            return;
        QStringList numbers;
        for (int row : rows)
            numbers << m_model->rowTexts(row).value(RecordListModel::ColNo);
        DeskStore::DeleteReceipts(m_dbMain, numbers);
        m_model->RemoveRowsAt(rows);
        const int count = m_model->rowCount();
        // One row: the row that moved up into its place (the new last row
        // when the last was deleted); several: the last row.
        const int select = one ? std::min(rows.first(), count - 1) : count - 1;
        if (select >= 0)
            m_list->SelectOnlyRow(select);
    } else if (!ConfirmDropUnsavedInput()) {
        return;
    }
    m_list->setFocus();
    RecomputeSummary();
    OnNewReceipt();
}

void CReceiptDlg::OnPrintSelected()
{
    if (IsNormalUser())
        return;
    takeControls();
    PrintJobs::PrintSelectedRecords(SelectedRowTexts(), m_form, this);
}

void CReceiptDlg::OnSavePdf()
{
    if (IsNormalUser()) // also when reached past the greyed menu entry
        return;
    const QList<int> rows = m_list->SelectedRows();
    if (rows.isEmpty())
        return;
    takeControls();
    // The pages in the order "打印选中记录" prints them; the name in the list's order.
    const QList<QStringList> texts = SelectedRowTexts();
    // A receipt the boxes cannot show is refused before a file is chosen.
    if (const QString refusal = PrintJobs::UnprintableRowsText(texts, m_form); !refusal.isEmpty()) {
        MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
        return;
    }
    const QString first = m_model->rowTexts(rows.first()).value(RecordListModel::ColNo);
    const QString last = m_model->rowTexts(rows.last()).value(RecordListModel::ColNo);
    SavePdfAs(first, texts.size() > 1 ? last : QString(), [this, &texts](const QString& path) {
        return PrintJobs::SaveRecordsAsPdf(texts, m_form, path, &m_dbMain);
    });
}

// Asks for the file ("收据<first>-<last>.pdf" offered), writes it and says how it went.
void CReceiptDlg::SavePdfAs(const QString& first, const QString& last,
                            const std::function<QString(const QString& path)>& write)
{
    const QString name = QStringLiteral("收据") + first + (last.isEmpty() ? QString() : QLatin1Char('-') + last) +
                         QStringLiteral(".pdf");
    const QString path =
        Services::fileDialogs().SaveFileName(QStringLiteral("另存为PDF"), name, QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    const QString error = write(path);
    if (error.isEmpty())
        MessageBox(path + QStringLiteral("已经成功保存！"), QStringLiteral("导出成功"), Prompt::Information,
                   Prompt::Ok);
    else
        MessageBox(error, QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
}

// ---------------------------------------------------------------- keyboard and wheel

bool CReceiptDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);

    if (type == QEvent::FocusOut) {
        const int id = w->objectName().toInt();
        if (Contains(kCaptionEdits, id)) {
            RunHandler([&] { OnCaptionKillFocus(id); });
        } else if (id == IdWaterPrice || id == IdElecPrice || id == IdThirdPrice) {
            const MeteredItem item = id == IdWaterPrice  ? MeteredItem::Water
                                     : id == IdElecPrice ? MeteredItem::Elec
                                                         : MeteredItem::Third;
            RunHandler([&] { OnPriceKillFocus(item); });
        }
        return false;
    }
    if (type == QEvent::KeyPress)
        return FilterKey(static_cast<QKeyEvent*>(event));

    // Wheel: the list scrolls itself; everywhere else the form's stepping runs.
    if (w == m_list || m_list->isAncestorOf(w))
        return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta == 0)
        return true;
    RunHandler([&] { OnMouseWheel(delta); });
    return true;
}

bool CReceiptDlg::FilterKey(QKeyEvent* key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::NoModifier) {
        focusNextPrevChild(true); // Enter moves on like Tab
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
        m_dirty = true;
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
