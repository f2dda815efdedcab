// The house rules that the compiler does not check: folders include only the
// folders below them (the ordered list in CONTRIBUTING.md), the plain part of a
// folder never includes windows, and a few constructs stay out of the program's
// code (unnamed columns, SQL in windows, compiler extensions, message boxes in
// core code). Each finding names the file, the line and what it breaks.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Folders that are not part of the program: they may include anything.
bool IsOutsideProgram(const QString& folder)
{
    // Tests, benchmarks, folders starting with a dot and folders starting with "build" are skipped
    // by name. ProgramFiles also skips any folder holding a CMakeCache.txt, whatever its name.
    return folder == u"tests" || folder == u"bench" || folder.startsWith(u'.') || folder.startsWith(u"build");
}

// level maps each listed folder to its place in the list. A non-empty error means the list could
// not be read, and the callers check it before using level.
struct Layers {
    QHash<QString, int> level; // 0 is the top
    QString error;
};

// Reads the ordered list between "<!-- layers" and "<!-- end of layers -->":
// one numbered line per layer, its folders in backticks.
Layers ReadLayers(const QString& contributing)
{
    Layers layers;
    // The start marker is found by its prefix, so "<!-- layers -->" and any text after "layers"
    // both match. The end marker does not contain this prefix, so it cannot be taken for the
    // start.
    const qsizetype begin = contributing.indexOf(u"<!-- layers");
    const qsizetype end = contributing.indexOf(u"<!-- end of layers -->");
    if (begin < 0 || end < begin) {
        layers.error = u"CONTRIBUTING.md has no list of layers"_s;
        return layers;
    }
    // The slice includes the start marker's line, but that line is not numbered and so adds no
    // layer.
    const QStringList lines = contributing.mid(begin, end - begin).split(u'\n');
    static const QRegularExpression numbered(u"^\\s*\\d+\\.\\s"_s);
    static const QRegularExpression quoted(u"`([^`]+)`"_s);
    // n counts only numbered lines, so levels run 0, 1, 2… whatever numbers the list shows. With
    // the fixture list: shell 0, desk 1, users and print 2, app 3. A folder quoted on two lines
    // keeps the later level, because insert overwrites.
    int n = 0;
    for (const QString& line : lines) {
        if (!numbered.match(line).hasMatch())
            continue;
        for (auto it = quoted.globalMatch(line); it.hasNext();)
            layers.level.insert(it.next().captured(1), n);
        ++n;
    }
    if (layers.level.isEmpty())
        layers.error = u"the list of layers in CONTRIBUTING.md is empty"_s;
    return layers;
}

// An unreadable file gives an empty text. For CONTRIBUTING.md that becomes the "no list of layers"
// error; for a source file it gives no findings.
QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The program's source files under root, relative ("desk/ui/CReceiptDlg.cpp").
QStringList ProgramFiles(const QString& root)
{
    QStringList files;
    const QDir top(root);
    // Only top-level folders are walked, so files lying directly in root are never checked.
    // Sorting keeps the findings and the first file of an unlisted folder in a stable order.
    for (const QString& folder : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (IsOutsideProgram(folder) || QFileInfo::exists(top.filePath(folder + u"/CMakeCache.txt"_s)))
            continue;
        QDirIterator it(top.filePath(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << top.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// Every include of the program that breaks the layers, as "file:line: text".
QStringList LayerFindings(const QString& root, const Layers& layers)
{
    QStringList findings;
    // Only quoted includes match, so angle-bracket includes are never checked. Quoted includes
    // without a '/' are skipped below as local ones.
    static const QRegularExpression include(u"^\\s*#\\s*include\\s*\"([^\"]+)\""_s);
    QSet<QString> unlisted;
    for (const QString& file : ProgramFiles(root)) {
        const QString folder = file.section(u'/', 0, 0);
        // The updater is one library of its own, windows included.
        const bool plain =
            !file.contains(u"/ui/") && folder != u"controls" && folder != u"shell" && folder != u"updater";
        const bool listed = layers.level.contains(folder);
        // The updater and the tools are not in the list but are still checked, by rules of their
        // own.
        if (!listed && folder != u"updater" && folder != u"tools") {
            // An unlisted folder is reported once, under its first file in sorted order. None of
            // its files are checked further.
            if (!unlisted.contains(folder))
                findings << u"%1: the folder %2 is not in the layers of CONTRIBUTING.md"_s.arg(file, folder);
            unlisted.insert(folder);
            continue;
        }
        const QStringList lines = ReadText(root + u'/' + file).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = include.match(lines[i]);
            if (!m.hasMatch() || !m.captured(1).contains(u'/'))
                continue;
            const QString path = m.captured(1);
            const QString target = path.section(u'/', 0, 0);
            // A first segment that names none of the program's folders is taken as some other
            // library's header and left alone.
            if (!layers.level.contains(target) && target != u"updater" && target != u"tools")
                continue; // not one of ours
            // The rules are tried in order and the first that applies gives the reason. Example:
            // app/A.cpp including desk/B.h gives level 1 against 3, and 1 <= 3 with different
            // folders, so the finding is "desk is above app". Equal levels give "stands beside".
            QString why;
            if (folder == u"updater") {
                if (target != u"updater")
                    why = u"the updater includes nothing of Brennix"_s;
            } else if (target == u"updater" || target == u"tools") {
                why = u"%1 is not part of the program"_s.arg(target);
            } else if (folder == u"tools") {
                if (target != u"app")
                    why = u"tools include only app"_s;
            } else if (target != folder && layers.level.value(target) <= layers.level.value(folder)) {
                why = layers.level.value(target) == layers.level.value(folder)
                          ? u"%1 stands beside %2"_s.arg(target, folder)
                          : u"%1 is above %2"_s.arg(target, folder);
            }
            // The window rule runs only when no layer rule fired, so one include yields at most
            // one finding. Example: desk/A.h including desk/ui/W.h passes the layer rules as its
            // own folder, then fails here as a plain part.
            if (why.isEmpty() && plain && (path.contains(u"/ui/") || target == u"controls" || target == u"shell"))
                why = u"a plain part includes windows"_s;
            if (!why.isEmpty())
                findings << u"%1:%2: #include \"%3\": %4"_s.arg(file).arg(i + 1).arg(path, why);
        }
    }
    return findings;
}

// Constructs that stay out of the program's code, each with its reason:
// statements name their columns; no SQL in a window's file; standard C++ only;
// core code hands its messages to the windows.
// The compiler extensions looked for, spelled in two pieces so that this
// file does not hold them itself.
const QString kWideInteger = u"__int"_s + u"128"_s;
// The strings are joined at startup, so the scans find the tokens in program files but not in this
// file's source.
const QString kExtension = u"__exten"_s + u"sion__"_s;

QStringList ConstructFindings(const QString& root)
{
    static const QRegularExpression selectAll(u"select\\s+\\*\\s+from"_s, QRegularExpression::CaseInsensitiveOption);
    // The match must begin at a quote and reach a keyword without crossing another quote, so SQL
    // is looked for only inside string literals. The update form needs a word followed by "set",
    // so "update the list" in a comment does not match.
    static const QRegularExpression sql(u"\"[^\"]*\\b(select\\s+\\S.*\\sfrom|insert\\s+into|delete\\s+from|"
                                        "update\\s+\\[?\\w+\\]?\\s+set)\\b"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression messageBox(u"\\bMessageBox\\s*\\("_s);
    QStringList findings;
    for (const QString& file : ProgramFiles(root)) {
        const QString folder = file.section(u'/', 0, 0);
        // The updater and the tools are left out of these checks.
        if (folder == u"updater" || folder == u"tools")
            continue; // programs of their own
        const bool window = file.contains(u"/ui/") || folder == u"controls" || folder == u"shell";
        const QStringList lines = ReadText(root + u'/' + file).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // Only whole comment lines are skipped. A trailing comment after code is still scanned
            // with its line.
            if (line.trimmed().startsWith(u"//"))
                continue;
            QString why;
            // Each line gets at most one finding, the first of these rules that matches.
            if (selectAll.match(line).hasMatch())
                why = u"a statement that does not name its columns"_s;
            else if (line.contains(kWideInteger) || line.contains(kExtension))
                why = u"a compiler extension"_s;
            else if (window && sql.match(line).hasMatch())
                why = u"SQL in a window's file"_s;
            else if (!window && messageBox.match(line).hasMatch() && file != u"app/Services.cpp" &&
                     file != u"app/Services.h")
                why = u"core code showing a message box"_s;
            if (!why.isEmpty())
                findings << u"%1:%2: %3"_s.arg(file).arg(i + 1).arg(why);
        }
    }
    return findings;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    // Missing parent folders are created first, so any nested path from a data row can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The fixture list gives shell level 0, desk 1, users and print 2 side by side, and app 3.
const char* const kFixtureLayers = "<!-- layers -->\n1. `shell`\n2. `desk`\n3. `users` `print`\n4. `app`\n"
                                   "<!-- end of layers -->\n";

} // namespace

// The data-driven slots run each checker on a temporary tree of one or two files. The other two
// slots run the checkers on the real source tree and fail with every finding listed.
class TestLayering : public QObject {
    Q_OBJECT
private slots:
    void findsTheIncludeThatBreaksTheLayers_data();
    void findsTheIncludeThatBreaksTheLayers();
    void theProgramKeepsItsLayers();
    void findsTheConstructsKeptOut_data();
    void findsTheConstructsKeptOut();
    void theProgramKeepsTheConstructsOut();
};

void TestLayering::findsTheIncludeThatBreaksTheLayers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    // Each row writes one file and expects at most one finding.
    QTest::addColumn<QString>("finding"); // empty: the include is allowed

    QTest::newRow("down") << u"desk/A.cpp"_s << QByteArray("#include \"app/X.h\"\n") << QString();
    QTest::newRow("own folder") << u"desk/A.cpp"_s << QByteArray("#include \"desk/B.h\"\n") << QString();
    QTest::newRow("window to own plain part")
        << u"desk/ui/W.cpp"_s << QByteArray("#include \"desk/B.h\"\n") << QString();
    QTest::newRow("up") << u"app/A.cpp"_s << QByteArray("// x\n#include \"desk/B.h\"\n")
                        << u"app/A.cpp:2: #include \"desk/B.h\": desk is above app"_s;
    // The spaces after '#' test that the include pattern allows blanks there.
    QTest::newRow("beside") << u"users/A.cpp"_s << QByteArray("#  include \"print/P.h\"\n")
                            << u"users/A.cpp:1: #include \"print/P.h\": print stands beside users"_s;
    QTest::newRow("plain part to windows")
        << u"desk/A.cpp"_s << QByteArray("#include \"print/ui/J.h\"\n")
        << u"desk/A.cpp:1: #include \"print/ui/J.h\": a plain part includes windows"_s;
    QTest::newRow("plain part to its own windows")
        << u"desk/A.h"_s << QByteArray("#include \"desk/ui/W.h\"\n")
        << u"desk/A.h:1: #include \"desk/ui/W.h\": a plain part includes windows"_s;
    QTest::newRow("updater to the program")
        << u"updater/U.cpp"_s << QByteArray("#include \"app/X.h\"\n")
        << u"updater/U.cpp:1: #include \"app/X.h\": the updater includes nothing of Brennix"_s;
    QTest::newRow("program to the updater")
        << u"shell/S.cpp"_s << QByteArray("#include \"updater/U.h\"\n")
        << u"shell/S.cpp:1: #include \"updater/U.h\": updater is not part of the program"_s;
    QTest::newRow("unlisted folder") << u"month/M.cpp"_s << QByteArray("#include \"app/X.h\"\n")
                                     << u"month/M.cpp: the folder month is not in the layers of CONTRIBUTING.md"_s;
    // None of these is checked: the first uses angle brackets, and the others have no folder part.
    QTest::newRow("system and local includes")
        << u"app/A.cpp"_s << QByteArray("#include <QString>\n#include \"B.h\"\n#include \"ui_x.h\"\n") << QString();
}

void TestLayering::findsTheIncludeThatBreaksTheLayers()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, finding);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    WriteFile(root.filePath(file), text);
    // Besides the row's file, the tree holds an allowed app header and a tests file that includes
    // shell. The expected list is then exactly the row's finding, which shows the tests folder is
    // skipped.
    WriteFile(root.filePath(u"app/X.h"_s), "#pragma once\n");
    WriteFile(root.filePath(u"tests/app/tst_x.cpp"_s), "#include \"shell/S.h\"\n"); // tests may include anything
    const Layers layers = ReadLayers(QString::fromLatin1(kFixtureLayers));
    QVERIFY2(layers.error.isEmpty(), qPrintable(layers.error));

    const QStringList findings = LayerFindings(root.path(), layers);
    QCOMPARE(findings, finding.isEmpty() ? QStringList() : QStringList{finding});
}

void TestLayering::theProgramKeepsItsLayers()
{
    const QString root = QStringLiteral(BRENNIX_SOURCE_DIR);
    const Layers layers = ReadLayers(ReadText(root + u"/CONTRIBUTING.md"_s));
    QVERIFY2(layers.error.isEmpty(), qPrintable(layers.error));
    // A wrong root would find no files and so no findings. This check keeps such a run from
    // passing with nothing checked.
    QVERIFY(!ProgramFiles(root).isEmpty());

    const QStringList findings = LayerFindings(root, layers);
    QVERIFY2(findings.isEmpty(), qPrintable(u"\n"_s + findings.join(u'\n')));
}

void TestLayering::findsTheConstructsKeptOut_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("finding");

    QTest::newRow("select star") << u"desk/S.cpp"_s
                                 << QByteArray("rs.Open(QStringLiteral(\"select * from RECEIPT\"));\n")
                                 << u"desk/S.cpp:1: a statement that does not name its columns"_s;
    QTest::newRow("named columns") << u"desk/S.cpp"_s
                                   << QByteArray("rs.Open(QStringLiteral(\"select NO, Rdate from RECEIPT\"));\n")
                                   << QString();
    QTest::newRow("wide integer") << u"receipt/F.cpp"_s
                                  << (QByteArray("x;\n") + kExtension.toLatin1() +
                                      " using W = " + kWideInteger.toLatin1() + ";\n")
                                  << u"receipt/F.cpp:2: a compiler extension"_s;
    QTest::newRow("SQL in a window") << u"print/ui/P.cpp"_s
                                     << QByteArray("db.ExecuteSQL(u\"update table2 set row2=? where row1='1'\"_s);\n")
                                     << u"print/ui/P.cpp:1: SQL in a window's file"_s;
    // Files in controls count as windows even without a ui folder.
    QTest::newRow("select in a control") << u"controls/C.cpp"_s << QByteArray("q(\"select count(*) from USER\");\n")
                                         << u"controls/C.cpp:1: SQL in a window's file"_s;
    QTest::newRow("words in a window")
        << u"print/ui/P.cpp"_s
        << QByteArray("setStyleSheet(u\"QHeaderView::section { padding: 2px }\"_s); // update the list\n") << QString();
    QTest::newRow("message box in core") << u"users/U.cpp"_s << QByteArray("MessageBox(text);\n")
                                         << u"users/U.cpp:1: core code showing a message box"_s;
    QTest::newRow("message box in a window") << u"users/ui/D.cpp"_s << QByteArray("MessageBox(text);\n") << QString();
    // A line that starts with // is skipped, so the select star inside it is not reported.
    QTest::newRow("a comment") << u"desk/S.cpp"_s << QByteArray("// never select * from RECEIPT\n") << QString();
}

void TestLayering::findsTheConstructsKeptOut()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, finding);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    WriteFile(root.filePath(file), text);
    // This file breaks a rule, but tests lie outside the program, so it must add no finding.
    WriteFile(root.filePath(u"tests/desk/tst_x.cpp"_s), "q(\"select * from RECEIPT\"); // tests may\n");
    QCOMPARE(ConstructFindings(root.path()), finding.isEmpty() ? QStringList() : QStringList{finding});
}

void TestLayering::theProgramKeepsTheConstructsOut()
{
    const QStringList findings = ConstructFindings(QStringLiteral(BRENNIX_SOURCE_DIR));
    QVERIFY2(findings.isEmpty(), qPrintable(u"\n"_s + findings.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
