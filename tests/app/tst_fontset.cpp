// FontSet.ini: created with the default lines, read and written field for
// field, and the print font dialog.
#include "app/AppState.h"
#include "app/FontSet.h"
#include "app/Settings.h"
#include "print/ui/CFontSetDlg.h"
#include "print/ui/FontSetDlgControls.h"
#include "tests/support/TestSupport.h"

#include <QCursor>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace FontSetDlgControls;

namespace {
// The four lines LoadFonts writes when FontSet.ini is missing, in the order Body, Title, Heading,
// Note that the tests index. Each line has thirteen numbers in LogFont field order and then the
// face, ending in CR LF. Height is first, weight fifth, italic sixth and underline seventh. A
// height of -16 reads back as a pixel size of 16.
QByteArray DefaultFileBytes()
{
    return QByteArray("-16,0,0,0,400,0,0,0,134,3,2,1,49,楷体\r\n"
                      "-24,0,0,0,400,0,0,0,134,3,2,1,49,黑体\r\n"
                      "-16,0,0,0,400,0,0,0,134,3,2,1,2,宋体\r\n"
                      "-16,0,0,0,400,0,0,0,134,3,2,1,49,幼圆\r\n");
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes reach the disk when f is destroyed at the end of this helper, before the caller reads
// the file. A failed QVERIFY here returns only from this helper, so the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The font dialog with the system's font selection replaced by a scripted one.
class ScriptedFontSetDlg : public CFontSetDlg {
public:
    // Holds one entry for each ChooseFont call, in call order.
    QList<QFont> offered; // what each selection started from
    QFont answer;
    // False plays a cancelled selection: the font passed in is left as it was and false is
    // returned.
    bool confirm = true;
    bool ChooseFont(QFont& font, const QString&) override
    {
        offered << font;
        if (confirm)
            font = answer;
        return confirm;
    }
    // Finds a button whose object name is its id in decimal, the naming dialogScreenshot also
    // relies on. Returns null when no child has that name.
    QPushButton* button(Id id) { return findChild<QPushButton*>(QString::number(id)); }
};
} // namespace

class TestFontSet : public QObject {
    Q_OBJECT
private slots:
    void freshFolderGetsDefaultFile();
    void faceWithBlanksSurvivesSaveAndReload();
    void damagedFileDoesNotCrash_data();
    void damagedFileDoesNotCrash();
    void fileInChineseAnsiCodePage();
    void chineseFacesResolveToInstalledFaces_data();
    void chineseFacesResolveToInstalledFaces();
    void dialogSaveAndQuit();
    void dialogChooseStartsFromSavedFont();
    void dialogRestoreDefaults();
    void dialogScreenshot();
};

// The first LoadFonts writes the default file and sets the application fonts from it, taking the
// pixel size as the height negated (-24 gives 24 for the title). The second LoadFonts must read
// the file it finds and leave its bytes as they are.
void TestFontSet::freshFolderGetsDefaultFile()
{
    ProgramFolder folder;
    QVERIFY(!QFile::exists(folder.file(u"FontSet.ini"_s)));
    Settings::LoadFonts();
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), DefaultFileBytes());
    QCOMPARE(g_fontTitle.pixelSize(), 24);
    QCOMPARE(g_fontBody.pixelSize(), 16);
    QCOMPARE(g_fontHeading.pixelSize(), 16);
    QCOMPARE(g_fontNote.pixelSize(), 16);
    QCOMPARE(Settings::PrintFonts()[FontSet::Title].lfFaceName, QStringLiteral("黑体"));
    QCOMPARE(Settings::PrintFonts()[FontSet::Heading].lfPitchAndFamily, quint8(2));
    // An existing file is read, not replaced.
    Settings::LoadFonts();
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), DefaultFileBytes());
}

void TestFontSet::faceWithBlanksSurvivesSaveAndReload()
{
    ProgramFolder folder;
    FontSet::Fonts fonts = FontSet::Defaults();
    fonts[FontSet::Body].lfFaceName = QStringLiteral("Liberation Sans Narrow");
    fonts[FontSet::Body].lfHeight = -19;
    fonts[FontSet::Body].lfWeight = 700;
    fonts[FontSet::Body].lfItalic = 1;
    // The face is the last field, so the commas in it must not split it when it is read back.
    fonts[FontSet::Note].lfFaceName = QStringLiteral("Times, New, Roman"); // commas in the face
    QVERIFY(FontSet::Write(folder.file(u"FontSet.ini"_s), fonts));
    QVERIFY(ReadAll(folder.file(u"FontSet.ini"_s))
                .startsWith("-19,0,0,0,700,1,0,0,134,3,2,1,49,Liberation Sans Narrow\r\n"));

    // After ResetAppState, g_workDir points at this folder again so that LoadFonts reads the file
    // just written.
    ResetAppState();
    g_workDir = folder.path();
    Settings::LoadFonts();
    QCOMPARE(Settings::PrintFonts()[FontSet::Body], fonts[FontSet::Body]);
    QCOMPARE(Settings::PrintFonts()[FontSet::Note].lfFaceName, QStringLiteral("Times, New, Roman"));
    QCOMPARE(g_fontBody.families().value(0), QStringLiteral("Liberation Sans Narrow"));
    QCOMPARE(g_fontBody.pixelSize(), 19);
    QVERIFY(g_fontBody.bold());
    QVERIFY(g_fontBody.italic());
}

// Each row names the four faces expected after loading. Lines match fonts by position, so a line
// that fails to parse keeps that font's default without shifting the lines after it. Fonts past
// the last line keep their defaults, and an empty face stays empty.
void TestFontSet::damagedFileDoesNotCrash_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("faces");
    const QStringList defaults = {u"楷体"_s, u"黑体"_s, u"宋体"_s, u"幼圆"_s};
    QTest::newRow("empty file") << QByteArray() << defaults;
    QTest::newRow("two lines")
        << QByteArray("-20,0,0,0,400,0,0,0,134,3,2,1,49,Alpha\r\n-30,0,0,0,400,0,0,0,134,3,2,1,49,Beta\r\n")
        << QStringList{u"Alpha"_s, u"Beta"_s, u"宋体"_s, u"幼圆"_s};
    QTest::newRow("short line") << QByteArray("-16,0,0\r\n-30,0,0,0,400,0,0,0,134,3,2,1,49,Beta\r\n")
                                << QStringList{u"楷体"_s, u"Beta"_s, u"宋体"_s, u"幼圆"_s};
    // One letter in the height rejects the whole line, so all four faces stay at their defaults.
    QTest::newRow("letters in a number") << QByteArray("x,0,0,0,400,0,0,0,134,3,2,1,49,Alpha\r\n") << defaults;
    QTest::newRow("no line ends") << QByteArray("-20,0,0,0,400,0,0,0,134,3,2,1,49,Alpha")
                                  << QStringList{u"Alpha"_s, u"黑体"_s, u"宋体"_s, u"幼圆"_s};
    QTest::newRow("LF only") << QByteArray(
                                    "-20,0,0,0,400,0,0,0,134,3,2,1,49,Alpha\n-30,0,0,0,400,0,0,0,134,3,2,1,49,Beta\n")
                             << QStringList{u"Alpha"_s, u"Beta"_s, u"宋体"_s, u"幼圆"_s};
    QTest::newRow("empty face") << QByteArray("-20,0,0,0,400,0,0,0,134,3,2,1,49,\r\n")
                                << QStringList{u""_s, u"黑体"_s, u"宋体"_s, u"幼圆"_s};
}

void TestFontSet::damagedFileDoesNotCrash()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, faces);
    ProgramFolder folder;
    WriteAll(folder.file(u"FontSet.ini"_s), content);
    Settings::LoadFonts();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Settings::PrintFonts()[i].lfFaceName, faces[i]);
    // Title comes from the second line: -30 where that line parsed as Beta (two lines, short line,
    // LF only), otherwise the default -24.
    QCOMPARE(Settings::PrintFonts()[FontSet::Title].lfHeight, faces[1] == u"Beta" ? -30 : -24);
    QVERIFY(g_fontTitle.pixelSize() > 0);
    // Reading never rewrites the file.
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), content);
}

// The Body face must be decoded from GB18030, a superset of GBK, and the untouched Title face must
// come through undamaged as well.
void TestFontSet::fileInChineseAnsiCodePage()
{
    // A FontSet.ini brought over from an older installation is in GBK.
    QStringEncoder gbk("GB18030");
    if (!gbk.isValid())
        QSKIP("no GB18030 codec");
    ProgramFolder folder;
    const QByteArray bytes = gbk(QString::fromUtf8(DefaultFileBytes()).replace(u"楷体"_s, u"华文行楷"_s));
    WriteAll(folder.file(u"FontSet.ini"_s), bytes);
    Settings::LoadFonts();
    QCOMPARE(Settings::PrintFonts()[FontSet::Body].lfFaceName, QStringLiteral("华文行楷"));
    QCOMPARE(Settings::PrintFonts()[FontSet::Title].lfFaceName, QStringLiteral("黑体"));
}

void TestFontSet::chineseFacesResolveToInstalledFaces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("installed");
    QTest::newRow("kai") << u"楷体"_s << u"AR PL UKai CN"_s;
    QTest::newRow("song") << u"宋体"_s << u"AR PL UMing CN"_s;
    QTest::newRow("hei") << u"黑体"_s << u"WenQuanYi Zen Hei"_s;
    QTest::newRow("rounded") << u"幼圆"_s << u"WenQuanYi Zen Hei"_s;
}

void TestFontSet::chineseFacesResolveToInstalledFaces()
{
    QFETCH(QString, face);
    QFETCH(QString, installed);
    // A missing family fails the test rather than skipping it, so the machine that runs it needs
    // these fonts installed.
    QVERIFY2(QFontDatabase::families().contains(installed), qPrintable(installed + u" is not installed"_s));
    QCOMPARE(FontSet::ResolveFace(face), installed);
    LogFont lf = FontSet::DefaultFont(0);
    lf.lfFaceName = face;
    const QFont f = FontSet::ToQFont(lf);
    // QFontInfo reports the family actually matched, so this checks the font that would be drawn
    // with, not just the name ToQFont set.
    QCOMPARE(QFontInfo(f).family(), installed);
    // Every character of a receipt's Chinese text has a glyph in the face.
    const QString sample = QStringLiteral("收款收据房间地址水费电费合计人民币大写壹贰叁肆伍陆柒捌玖拾佰仟万元角分整");
    QFontMetrics fm(f);
    // inFont fails on the first character that has no glyph in the face, and the failure message
    // shows that character.
    for (const QChar c : sample)
        QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
}

// Quitting after a choice must leave the file, the application font and the prompts untouched.
// Saving must rewrite the changed line, update the application font and show one information
// prompt.
void TestFontSet::dialogSaveAndQuit()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    Settings::LoadFonts();
    {
        // Choose a title font and quit: nothing changes.
        ScriptedFontSetDlg dlg;
        dlg.answer = QFont(QStringLiteral("DejaVu Sans"));
        dlg.answer.setPointSize(18);
        dlg.button(IdTitleFontButton)->click();
        QCOMPARE(dlg.m_fonts[FontSet::Title].lfFaceName, QStringLiteral("DejaVu Sans"));
        dlg.button(IdQuitButton)->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), DefaultFileBytes());
    QCOMPARE(g_fontTitle.pixelSize(), 24);
    QVERIFY(prompt.records.isEmpty());
    {
        // Choose and save: the file, the application font and the message follow.
        ScriptedFontSetDlg dlg;
        dlg.answer = QFont(QStringLiteral("DejaVu Sans"));
        dlg.answer.setPointSize(18);
        dlg.answer.setUnderline(true);
        dlg.button(IdTitleFontButton)->click();
        QVERIFY(dlg.button(IdTitleFontButton)->isEnabled());
        dlg.button(IdSaveButton)->click();
    }
    QCOMPARE(prompt.texts(), QStringList{u"保存成功！"_s});
    QCOMPARE(prompt.records[0].caption, QStringLiteral("提示"));
    QCOMPARE(prompt.records[0].icon, Prompt::Information);
    const QList<QByteArray> lines = ReadAll(folder.file(u"FontSet.ini"_s)).split('\n');
    // The title line keeps height -24 although the chosen font had point size 18. Its face and
    // underline field (seventh, now 1) come from the choice.
    QCOMPARE(lines.value(1), QByteArray("-24,0,0,0,400,0,1,0,134,3,2,1,49,DejaVu Sans\r"));
    QCOMPARE(lines.value(0), QByteArray("-16,0,0,0,400,0,0,0,134,3,2,1,49,楷体\r"));
    QCOMPARE(g_fontTitle.pixelSize(), 24);
    QVERIFY(g_fontTitle.underline());
}

void TestFontSet::dialogChooseStartsFromSavedFont()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    Settings::LoadFonts();
    ScriptedFontSetDlg dlg;
    dlg.answer = QFont(QStringLiteral("DejaVu Serif"));
    dlg.answer.setPointSize(20);
    dlg.button(IdBodyFontButton)->click();
    dlg.button(IdBodyFontButton)->click();
    QCOMPARE(dlg.offered.size(), 2);
    // The second selection starts from the saved body font, not the unsaved choice.
    QCOMPARE(dlg.offered[1].families().value(0), QStringLiteral("AR PL UKai CN"));
    // The default body height of -16 is offered as 12 points.
    QCOMPARE(dlg.offered[1].pointSizeF(), 12.0);
    // Cancelling keeps the description.
    dlg.confirm = false;
    dlg.button(IdBodyFontButton)->click();
    QCOMPARE(dlg.m_fonts[FontSet::Body].lfFaceName, QStringLiteral("DejaVu Serif"));
    // Confirming the face it started from keeps the file's own face name.
    dlg.confirm = true;
    // offered[0] is the saved default the first click started from. Confirming it must give back
    // the default LogFont exactly, including the file's face name rather than the installed family
    // the QFont carries.
    dlg.answer = dlg.offered[0];
    dlg.button(IdBodyFontButton)->click();
    QCOMPARE(dlg.m_fonts[FontSet::Body], FontSet::DefaultFont(FontSet::Body));
}

// Restore asks first. No leaves the file and the loaded fonts as they were, after a single Yes/No
// question. Yes rewrites the default bytes, reloads the application fonts, resets the dialog's
// m_fonts and reports success.
void TestFontSet::dialogRestoreDefaults()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    FontSet::Fonts fonts = FontSet::Defaults();
    fonts[FontSet::Note].lfFaceName = QStringLiteral("DejaVu Sans");
    QVERIFY(FontSet::Write(folder.file(u"FontSet.ini"_s), fonts));
    const QByteArray changed = ReadAll(folder.file(u"FontSet.ini"_s));
    Settings::LoadFonts();

    ScriptedFontSetDlg dlg;
    // AnswerNext sets what the next prompt returns, so the confirmation runs without a person.
    prompt.AnswerNext(Prompt::AnswerNo);
    dlg.button(IdRestoreDefaultsButton)->click();
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), changed);
    QCOMPARE(Settings::PrintFonts()[FontSet::Note].lfFaceName, QStringLiteral("DejaVu Sans"));
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].text, QStringLiteral("此操作会将现有字体恢复到软件默认的字体，是否继续？"));
    QCOMPARE(prompt.records[0].caption, QStringLiteral("确认"));
    QCOMPARE(prompt.records[0].buttons, Prompt::YesNo);

    prompt.AnswerNext(Prompt::AnswerYes);
    dlg.button(IdRestoreDefaultsButton)->click();
    QCOMPARE(ReadAll(folder.file(u"FontSet.ini"_s)), DefaultFileBytes());
    QCOMPARE(Settings::PrintFonts()[FontSet::Note].lfFaceName, QStringLiteral("幼圆"));
    QCOMPARE(dlg.m_fonts, FontSet::Defaults());
    QCOMPARE(prompt.lastText(), QStringLiteral("恢复成功！"));
    QCOMPARE(prompt.records.last().caption, QStringLiteral("成功"));
}

// Skipped unless the variable names a folder to write into. The picture is taken from a real shown
// dialog, not the scripted one.
void TestFontSet::dialogScreenshot()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the dialog as it looks (docs/fontset.png).
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    Settings::LoadFonts();
    QCursor::setPos(0, 0); // keep the pointer off the buttons
    CFontSetDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    // Focus on the save button fixes which button the picture shows as focused.
    dlg.findChild<QPushButton*>(QString::number(IdSaveButton))->setFocus();
    QTest::qWait(200);
    QVERIFY(dlg.grab().save(dir + u"/fontset.png"_s));
}

// QTEST_MAIN, not the guiless form, because these tests create widgets and query the font
// database.
QTEST_MAIN(TestFontSet)
#include "tst_fontset.moc"
