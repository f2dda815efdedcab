/*
 * Lets an administrator choose the local book file or a PostgreSQL server book and store that
 * choice in the ini file, test a server login, or copy the local book to a server. The constructor
 * builds the widgets and then fills them through OnInitDialog from the ini and the stored server.
 * OnKindChanged matches the server fields and buttons to the radio buttons. server() reads the
 * fields back into a ServerBook, which OnTest, OnSave and OnMove take after ServerFieldsFilled has
 * checked host and database.
 */
#include "desk/ui/CDataSourcePage.h"

#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/BookCopy.h"
#include "app/DataSource.h"
#include "app/PgConnection.h"
#include "app/PgPassFile.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "desk/ui/DataSourcePageControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace DataSourcePageControls;

namespace {
QString Caption()
{
    return QStringLiteral("数据源");
}

// A reachable but empty database passes too: OnTest reports it as information and OnSave saves
// without asking.
bool Passed(const ServerCheck& check)
{
    return check.result == ServerCheck::Ok || check.result == ServerCheck::EmptyDatabase;
}
} // namespace

CDataSourcePage::CDataSourcePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(IdPage));

    m_local = new QRadioButton(QStringLiteral("本机账本"), this);
    m_local->setObjectName(QString::number(IdLocalBook));
    m_serverKind = new QRadioButton(QStringLiteral("服务器账本"), this);
    m_serverKind->setObjectName(QString::number(IdServerBook));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_local);
    kinds->addButton(m_serverKind);
    m_localFile = new QLabel(this);
    m_localFile->setObjectName(QString::number(IdLocalFile));
    m_localFile->setTextFormat(Qt::PlainText);
    m_localFile->setStyleSheet(QStringLiteral("color: #555555;"));

    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setValidator(new CPlainTextValidator(e));
        return e;
    };
    m_host = edit(IdHost);
    m_port = new QLineEdit(this);
    m_port->setObjectName(QString::number(IdPort));
    // The validator only limits typing; server() still falls back to 5432 when the text is empty
    // or out of range.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setMaximumWidth(70);
    m_database = edit(IdDatabase);
    m_user = edit(IdUser);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_sslMode = new QComboBox(this);
    m_sslMode->setObjectName(QString::number(IdSslMode));
    m_sslMode->addItems(BookChoice::SslModes());
    m_remember = new QCheckBox(QStringLiteral("记住密码"), this);
    m_remember->setObjectName(QString::number(IdRememberPassword));

    m_btnTest = new CHoverButton(QStringLiteral("测试连接"), this);
    m_btnTest->setObjectName(QString::number(IdTestButton));
    m_btnSave = new CHoverButton(QStringLiteral("保存"), this);
    m_btnSave->setObjectName(QString::number(IdSaveButton));
    m_btnSave->setDefault(true);
    m_btnMove = new CHoverButton(QStringLiteral("迁移到服务器"), this);
    m_btnMove->setObjectName(QString::number(IdMoveButton));
    for (CHoverButton* b : {m_btnTest, m_btnSave, m_btnMove})
        b->setFixedSize(100, 28);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    fields->setContentsMargins(22, 0, 0, 0);
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    fields->addWidget(label(QStringLiteral("服务器：")), 0, 0);
    fields->addWidget(m_host, 0, 1);
    fields->addWidget(label(QStringLiteral("端口：")), 0, 2);
    fields->addWidget(m_port, 0, 3);
    fields->addWidget(label(QStringLiteral("数据库：")), 1, 0);
    fields->addWidget(m_database, 1, 1);
    fields->addWidget(label(QStringLiteral("用户名：")), 2, 0);
    fields->addWidget(m_user, 2, 1);
    fields->addWidget(label(QStringLiteral("密码：")), 3, 0);
    fields->addWidget(m_password, 3, 1);
    fields->addWidget(m_remember, 3, 2, 1, 2);
    fields->addWidget(label(QStringLiteral("SSL 模式：")), 4, 0);
    fields->addWidget(m_sslMode, 4, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (CHoverButton* b : {m_btnTest, m_btnSave, m_btnMove}) {
        buttons->addWidget(b);
        buttons->addSpacing(8);
    }

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(14, 12, 14, 12);
    top->setSpacing(8);
    top->addWidget(m_local);
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(22, 0, 0, 0);
    fileRow->addWidget(m_localFile);
    top->addLayout(fileRow);
    top->addSpacing(4);
    top->addWidget(m_serverKind);
    top->addLayout(fields);
    top->addStretch();
    top->addLayout(buttons);

    // Only m_local is watched: the group is exclusive, so a switch between kinds toggles m_local
    // either way.
    connect(m_local, &QRadioButton::toggled, this, Handler(this, &CDataSourcePage::OnKindChanged));
    connect(m_btnTest, &QPushButton::clicked, this, Handler(this, &CDataSourcePage::OnTest));
    connect(m_btnSave, &QPushButton::clicked, this, Handler(this, &CDataSourcePage::OnSave));
    connect(m_btnMove, &QPushButton::clicked, this, Handler(this, &CDataSourcePage::OnMove));

    // Filling runs once all widgets exist, because OnInitDialog writes into them and OnKindChanged
    // sets their enabled state.
    RunHandler([this] { OnInitDialog(); });
}

QString CDataSourcePage::LocalFile() const
{
    // The running process's book wins while it is a file with a path; otherwise the path
    // registered under g_dsnName is used.
    const BookLocation current = BookChoice::ProcessBook();
    if (!current.IsServer() && !current.file.isEmpty())
        return current.file;
    return DataSource::DatabasePath(g_dsnName);
}

void CDataSourcePage::OnInitDialog()
{
    const BookLocation chosen = BookChoice::ReadFromIni(LocalFile());
    // A server choice read from the ini takes precedence over the separately stored server for
    // filling the fields.
    const ServerBook stored = chosen.server ? *chosen.server : BookChoice::StoredServer();
    m_localFile->setText(QDir::toNativeSeparators(LocalFile()));
    m_host->setText(stored.host);
    m_port->setText(QString::number(stored.port));
    m_database->setText(stored.database);
    m_user->setText(stored.user);
    // findText gives -1 for a mode not in the list, and std::max turns that into the first mode.
    m_sslMode->setCurrentIndex(std::max(0, m_sslMode->findText(stored.sslMode)));
    // The password itself is never shown; the box says whether one is kept.
    m_remember->setChecked(!stored.host.isEmpty() && PgPassFile::HasPassword(stored));
    (chosen.IsServer() ? m_serverKind : m_local)->setChecked(true);
    // Needed for the server case: m_local starts and stays unchecked there, so no toggled signal
    // runs OnKindChanged.
    OnKindChanged();
}

void CDataSourcePage::OnKindChanged()
{
    const bool server = serverChosen();
    // The save button is left out, so a local choice can always be saved; the move button is
    // handled below.
    for (QWidget* w : std::initializer_list<QWidget*>{m_host, m_port, m_database, m_user, m_password, m_sslMode,
                                                      m_remember, m_btnTest})
        w->setEnabled(server);
    // The move copies this process's own local book: only while it is in use.
    m_btnMove->setEnabled(server && !BookChoice::ProcessBook().IsServer());
}

bool CDataSourcePage::serverChosen() const
{
    return m_serverKind->isChecked();
}

ServerBook CDataSourcePage::server() const
{
    ServerBook s;
    // Host, database and user lose control characters and outer blanks; the password is taken
    // exactly as typed.
    s.host = WithoutControlChars(m_host->text()).trimmed();
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    // E.g. an empty port, "0" or "70000" all give 5432.
    s.port = ok && port >= 1 && port <= 65535 ? port : 5432;
    s.database = WithoutControlChars(m_database->text()).trimmed();
    s.user = WithoutControlChars(m_user->text()).trimmed();
    s.password = m_password->text();
    s.sslMode = m_sslMode->currentText();
    return s;
}

bool CDataSourcePage::ServerFieldsFilled()
{
    const ServerBook s = server();
    if (!s.host.isEmpty() && !s.database.isEmpty())
        return true;
    MessageBox(QStringLiteral("请填写服务器和数据库。"), Caption(), Prompt::Warning, Prompt::Ok);
    (s.host.isEmpty() ? m_host : m_database)->setFocus();
    return false;
}

void CDataSourcePage::OnTest()
{
    if (!ServerFieldsFilled())
        return;
    // The test uses the typed password whether or not 记住密码 is ticked.
    const ServerCheck check = CheckServerBook(server());
    MessageBox(check.text, QStringLiteral("测试连接"), Passed(check) ? Prompt::Information : Prompt::Stop, Prompt::Ok);
}

void CDataSourcePage::OnSave()
{
    // A local choice is stored without any check and needs no server fields.
    if (!serverChosen()) {
        QString why;
        if (!BookChoice::StoreInIni(BookLocation::File(LocalFile()), &why)) {
            MessageBox(why, Caption(), Prompt::Stop, Prompt::Ok);
            return;
        }
        MessageBox(QStringLiteral("数据源已保存，重新启动程序后使用新的账本。"), Caption(), Prompt::Information,
                   Prompt::Ok);
        return;
    }
    if (!ServerFieldsFilled())
        return;
    const ServerBook s = server();
    const ServerCheck check = CheckServerBook(s);
    // A failed test only warns: the default answer is No, and anything but Yes leaves the ini
    // untouched.
    if (!Passed(check) && MessageBox(QStringLiteral("测试连接没有成功：\n%1\n\n仍然保存这个数据源吗？").arg(check.text),
                                     Caption(), Prompt::Question, Prompt::YesNoDefaultNo) != Prompt::AnswerYes)
        return;
    QString why;
    // The ini is written before the password file, so a password-file failure below leaves the
    // choice saved and only warns.
    if (!BookChoice::StoreInIni(BookLocation::Server(s), &why)) {
        MessageBox(why, Caption(), Prompt::Stop, Prompt::Ok);
        return;
    }
    // Without "记住密码" the password stays in this window only, and one kept
    // before is dropped from the password file; the start then asks for it.
    if (!PgPassFile::RememberPassword(s, m_remember->isChecked(), &why))
        MessageBox(m_remember->isChecked() ? QStringLiteral("密码未能存入密码文件：%1\n启动时将询问密码。").arg(why)
                                           : QStringLiteral("密码未能从密码文件中删除：%1").arg(why),
                   Caption(), Prompt::Warning, Prompt::Ok);
    MessageBox(QStringLiteral("数据源已保存，重新启动程序后使用新的账本。"), Caption(), Prompt::Information,
               Prompt::Ok);
}

void CDataSourcePage::OnMove()
{
    const QString caption = QStringLiteral("迁移到服务器");
    // Checked again although OnKindChanged disables the button, since that state is set only when
    // the kind changes.
    if (BookChoice::ProcessBook().IsServer()) {
        MessageBox(QStringLiteral("只有在使用本机账本时才能迁移到服务器。"), caption, Prompt::Warning, Prompt::Ok);
        return;
    }
    if (!ServerFieldsFilled())
        return;
    const ServerBook s = server();
    if (MessageBox(QStringLiteral("把本机账本复制到服务器 %1:%2 上的数据库 %3 吗？\n服务器上的账本必须是空的。")
                       .arg(s.host, QString::number(s.port), s.database),
                   caption, Prompt::Question, Prompt::YesNo) != Prompt::AnswerYes)
        return;
    // A range of 0 to 0 shows a busy indicator until the first progress call sets the range; with
    // auto close and reset off, reaching the maximum neither hides nor resets the dialog.
    QProgressDialog progress(QStringLiteral("正在迁移到服务器……"), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    const BookCopy::Result result = BookCopy::MoveToServer(LocalFile(), s, [&progress](qint64 done, qint64 total) {
        // The dialog counts in int: large books are shown in thousands.
        const qint64 scale = total > 1000000 ? 1000 : 1;
        // E.g. a total of 2,500,000 and done of 1,200,000 give a maximum of 2500 and a value of
        // 1200.
        progress.setMaximum(int(total / scale));
        // done is capped at total so the value never passes the maximum.
        progress.setValue(int(std::min(done, total) / scale));
        // The callback runs on this thread during the copy; processing events keeps the dialog
        // painted and its 取消 button clickable, and the callback returns false once that is
        // clicked.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    // A cancelled move is reported as information, not as a stop.
    MessageBox(result.text, caption, result.ok || result.cancelled ? Prompt::Information : Prompt::Stop, Prompt::Ok);
}
