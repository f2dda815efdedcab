/*
 * Rewrites a statement written in SQLite's dialect into PostgreSQL's text by tokenizing it once
 * and walking the tokens. Tokenize splits the text into kinded tokens that view the source and
 * carry a lower-cased form for words and quoted names. Translator then pairs parentheses, records
 * each token's nesting depth, and scans the statement's head for insert-or-ignore and an upsert's
 * set list. Emit then copies tokens to the output and rewrites the ones it recognises. Handlers
 * that consume a call or subquery return the index of the last token they used, so Emit's loop
 * carries on after it. ToServer runs one Translator per statement and reports the highest
 * parameter number written.
 */
#include "app/SqlDialect.h"

#include <QList>
#include <QSet>
#include <QStringView>

namespace {

// One lexical piece; text views the string passed to Tokenize, so the tokens are only usable while
// that string lives, and lower is filled only for Ident and Quoted tokens.
struct Token {
    enum Kind { Space, Comment, String, Ident, Quoted, Number, Param, Punct };
    Kind kind;
    QStringView text;
    QString lower; // identifiers and keywords in lower case; a quoted name's content
};

bool IsIdentStart(QChar c)
{
    // Any code unit at or above 0x80 counts as a name character, so non-ASCII names, including
    // each half of a surrogate pair, stay inside one identifier.
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool IsIdentPart(QChar c)
{
    // Digits and $ may continue a name but not start one, so "a$1" is one identifier, while "$1"
    // is a Punct followed by a Number.
    return IsIdentStart(c) || c.isDigit() || c == u'$';
}

bool IsDigit(QChar c)
{
    // Only ASCII digits, unlike QChar::isDigit used in IsIdentPart, so digits of other scripts
    // never begin a Number token.
    return c >= u'0' && c <= u'9';
}

// Each branch advances i past exactly one token and then calls add with the token's start. The
// tokens therefore cover the input with no gaps, and their texts concatenated give the input back.
// Unterminated comments, literals and quoted names run to the end of the input instead of failing.
QList<Token> Tokenize(QStringView s)
{
    QList<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Captures i by reference, so each call takes the span from from up to the current position.
    auto add = [&](Token::Kind kind, qsizetype from, QString lower = QString()) {
        tokens.append(Token{kind, s.mid(from, i - from), std::move(lower)});
    };
    while (i < n) {
        const qsizetype from = i;
        const QChar c = s[i];
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            add(Token::Space, from);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // A line comment stops before the newline, which then becomes part of the following
            // Space token.
            while (i < n && s[i] != u'\n')
                ++i;
            add(Token::Comment, from);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            // An unclosed block comment swallows the rest of the statement.
            i = end < 0 ? n : end + 2;
            add(Token::Comment, from);
        } else if (c == u'\'') {
            // '' inside a literal is a quote; the literal ends at a lone one.
            ++i;
            // If the input ends inside the literal, the token runs to the end; 'it''s' is one
            // String token of 7 characters.
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(Token::String, from);
        } else if (c == u'[' || c == u'"' || c == u'`') {
            // Brackets close with ], double quotes and backticks with themselves, and no doubling
            // is recognised, so the first closing character ends the name.
            const QChar close = c == u'[' ? u']' : c;
            qsizetype end = s.indexOf(close, i + 1);
            if (end < 0)
                end = n - 1;
            i = end + 1;
            // lower keeps only the content, lower-cased: [Name] gives name, which NameText later
            // writes as "name".
            add(Token::Quoted, from, s.mid(from + 1, end - from - 1).toString().toLower());
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(s[i + 1]))) {
            if (c == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
                i += 2;
                // After 0x, every following letter or digit joins the token.
                while (i < n && s[i].isLetterOrNumber())
                    ++i;
            } else {
                // Digits and dots are taken as one run, so 1.5 and .5 each form one token.
                while (i < n && (IsDigit(s[i]) || s[i] == u'.'))
                    ++i;
                if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                    qsizetype j = i + 1;
                    if (j < n && (s[j] == u'+' || s[j] == u'-'))
                        ++j;
                    // An exponent is taken only when a digit follows e and its optional sign: 1e5
                    // and 2E-3 are numbers, but in 1e the e starts a separate identifier.
                    if (j < n && IsDigit(s[j])) {
                        i = j;
                        while (i < n && IsDigit(s[i]))
                            ++i;
                    }
                }
            }
            add(Token::Number, from);
        } else if (IsIdentStart(c)) {
            while (i < n && IsIdentPart(s[i]))
                ++i;
            add(Token::Ident, from, s.mid(from, i - from).toString().toLower());
        } else if (c == u'?') {
            ++i;
            // Digits after ? give an explicit position such as ?3; a bare ? is numbered later by
            // Emit.
            while (i < n && IsDigit(s[i]))
                ++i;
            add(Token::Param, from);
        } else {
            // Operators of two characters stay together, so "==" can be told.
            ++i;
            if (i < n) {
                const QChar d = s[i];
                // The pairs kept together are ==, !=, <=, <>, >=, || and ::; everything else is a
                // one-character Punct, which IsPunct relies on when it tests a text size of 1.
                if ((c == u'=' && d == u'=') || (c == u'!' && d == u'=') || (c == u'<' && (d == u'=' || d == u'>')) ||
                    (c == u'>' && d == u'=') || (c == u'|' && d == u'|') || (c == u':' && d == u':'))
                    ++i;
            }
            add(Token::Punct, from);
        }
    }
    return tokens;
}

// Words after which a parenthesis or name is no alias of a subquery.
const QSet<QString>& ClauseWords()
{
    // Built once on first use; entries are lower case because they are compared with Token::lower.
    static const QSet<QString> words{
        QStringLiteral("where"),     QStringLiteral("group"),   QStringLiteral("order"),  QStringLiteral("limit"),
        QStringLiteral("offset"),    QStringLiteral("having"),  QStringLiteral("union"),  QStringLiteral("except"),
        QStringLiteral("intersect"), QStringLiteral("join"),    QStringLiteral("inner"),  QStringLiteral("left"),
        QStringLiteral("right"),     QStringLiteral("full"),    QStringLiteral("cross"),  QStringLiteral("natural"),
        QStringLiteral("on"),        QStringLiteral("using"),   QStringLiteral("window"), QStringLiteral("returning"),
        QStringLiteral("indexed"),   QStringLiteral("not"),     QStringLiteral("set"),    QStringLiteral("values"),
        QStringLiteral("select"),    QStringLiteral("from"),    QStringLiteral("and"),    QStringLiteral("or"),
        QStringLiteral("fetch"),     QStringLiteral("for"),     QStringLiteral("do"),     QStringLiteral("outer"),
        QStringLiteral("lateral"),   QStringLiteral("between"), QStringLiteral("is"),     QStringLiteral("in"),
        QStringLiteral("like"),      QStringLiteral("escape"),  QStringLiteral("then"),   QStringLiteral("else"),
        QStringLiteral("end"),       QStringLiteral("when"),    QStringLiteral("case"),   QStringLiteral("as"),
    };
    return words;
}

// Words that are no column in an expression (for qualifying the columns of an upsert's update).
const QSet<QString>& ExpressionWords()
{
    // Adds literals, excluded, and ordering and collation words to ClauseWords; an immediately
    // invoked lambda builds the set once.
    static const QSet<QString> words = [] {
        QSet<QString> w = ClauseWords();
        for (const char16_t* s : {u"null", u"true", u"false", u"excluded", u"distinct", u"collate", u"current_date",
                                  u"current_time", u"current_timestamp", u"ilike", u"glob", u"asc", u"desc"})
            w.insert(QString::fromUtf16(s));
        return w;
    }();
    return words;
}

// Translates one statement. Run appends to m_out without clearing it, so calling it a second time
// would emit the statement twice.
class Translator {
public:
    // A stack of open parentheses pairs each ( with its ). m_depth holds the number of parentheses
    // open before a token, and a ) gets its own ('s depth. For f(a), the tokens f, ( and ) are at
    // depth 0 and a is at depth 1.
    explicit Translator(const QString& sql)
        : m_tokens(Tokenize(sql))
    {
        const qsizetype n = m_tokens.size();
        m_match.fill(-1, n);
        m_depth.fill(0, n);
        QList<qsizetype> open;
        for (qsizetype i = 0; i < n; ++i) {
            m_depth[i] = open.size();
            if (IsPunct(i, u'(')) {
                open.append(i);
            } else if (IsPunct(i, u')') && !open.isEmpty()) {
                const qsizetype o = open.takeLast();
                m_match[o] = i;
                m_match[i] = o;
                m_depth[i] = open.size();
            }
        }
        // Leaves room for growth, since rewrites such as ? to $10 or added aliases lengthen the
        // text.
        m_out.reserve(sql.size() + sql.size() / 4 + 16);
        // Runs before any output, so m_skip, m_orIgnore and m_upsertSet are already set when Emit
        // first consults them.
        FindUpsert();
    }

    QString Run()
    {
        Emit(0, m_tokens.size());
        // For "insert or ignore into t values (1);" the skipped words give "insert into t values
        // (1);", and the clause goes in before the semicolon: "insert into t values (1) on
        // conflict do nothing;".
        if (m_orIgnore) {
            // The statement's end, before a closing semicolon and blanks.
            qsizetype end = m_out.size();
            while (end > 0 && (m_out[end - 1].isSpace() || m_out[end - 1] == u';'))
                --end;
            m_out.insert(end, QStringLiteral(" on conflict do nothing"));
        }
        return m_out;
    }

    // The highest parameter number emitted, which equals the count when every ? is numbered in
    // order.
    int params() const { return m_params; }

private:
    bool IsPunct(qsizetype i, QChar c) const
    {
        // Only one-character Punct tokens match, so "<=" never tests as '<'; an index of -1 from
        // Previous or the end index from Next gives false.
        return i >= 0 && i < m_tokens.size() && m_tokens[i].kind == Token::Punct && m_tokens[i].text.size() == 1 &&
               m_tokens[i].text[0] == c;
    }
    bool IsWord(qsizetype i, const char16_t* word) const
    {
        // Compares the lower-cased form, so matching ignores case; word must be passed in lower
        // case.
        return i >= 0 && i < m_tokens.size() && m_tokens[i].kind == Token::Ident &&
               m_tokens[i].lower == QStringView(word);
    }
    // The next token that is neither blank nor comment, or the end.
    qsizetype Next(qsizetype i) const
    {
        ++i;
        while (i < m_tokens.size() && (m_tokens[i].kind == Token::Space || m_tokens[i].kind == Token::Comment))
            ++i;
        return i;
    }
    qsizetype Previous(qsizetype i) const
    {
        // The mirror of Next; returns -1 when only blanks and comments precede i.
        --i;
        while (i >= 0 && (m_tokens[i].kind == Token::Space || m_tokens[i].kind == Token::Comment))
            --i;
        return i;
    }
    bool IsName(qsizetype i) const
    {
        return i < m_tokens.size() && (m_tokens[i].kind == Token::Quoted || m_tokens[i].kind == Token::Ident);
    }

    // "insert or ignore into" and the table of an upsert's "do update set".
    void FindUpsert()
    {
        qsizetype i = Next(-1);
        // Only a statement whose first word is insert is examined.
        if (!IsWord(i, u"insert"))
            return;
        i = Next(i);
        if (IsWord(i, u"or")) {
            const qsizetype what = Next(i);
            if (IsWord(what, u"ignore")) {
                m_orIgnore = true;
                // Emit drops both words, and Run appends the matching conflict clause.
                m_skip.insert(i);
                m_skip.insert(what);
            }
            // Skips the word after or whatever it is, so "insert or replace into" still reaches
            // the into check, with replace left in the output.
            i = Next(what);
        }
        if (!IsWord(i, u"into"))
            return;
        const qsizetype table = Next(i);
        if (!IsName(table))
            return;
        // The table as it will be written, used as the prefix for columns in the update's set
        // list.
        m_upsertTable = NameText(table);
        for (qsizetype d = Next(table); d < m_tokens.size(); d = Next(d)) {
            // Only the first "do update set" after the table counts; m_upsertSet becomes the index
            // of set.
            if (IsWord(d, u"do") && IsWord(Next(d), u"update") && IsWord(Next(Next(d)), u"set")) {
                m_upsertSet = Next(Next(d));
                break;
            }
        }
    }

    // Quoted names come out double-quoted from their lower-cased content with inner quotes
    // doubled, so [MyCol] becomes "mycol". Bare rowid and sqlite_master are renamed, and other
    // bare words keep their spelling and case.
    QString NameText(qsizetype i) const
    {
        const Token& t = m_tokens[i];
        if (t.kind == Token::Quoted)
            return u'"' + QString(t.lower).replace(u'"', QStringLiteral("\"\"")) + u'"';
        if (t.lower == QLatin1String("rowid"))
            return QStringLiteral("id");
        if (t.lower == QLatin1String("sqlite_master"))
            return QStringLiteral("brennix_master");
        return t.text.toString();
    }

    // Whether the name at i, inside an upsert's "do update set", is a column
    // of an expression, which PostgreSQL wants qualified with the table.
    bool NeedsTable(qsizetype i) const
    {
        // Only names after the upsert's set are candidates.
        if (m_upsertSet < 0 || i <= m_upsertSet || !IsName(i))
            return false;
        if (m_tokens[i].kind == Token::Ident && ExpressionWords().contains(m_tokens[i].lower))
            return false;
        const qsizetype next = Next(i), prev = Previous(i);
        // Function names and either side of a dotted name are left as they are.
        if (IsPunct(next, u'(') || IsPunct(next, u'.') || IsPunct(prev, u'.'))
            return false;
        // An assignment's target: right after "set" or a comma of the set list.
        if (m_depth[i] == m_depth[m_upsertSet] && (prev == m_upsertSet || IsPunct(prev, u',')) && !m_pastUpsertWhere)
            return false;
        return true;
    }

    // Number of top-level commas between the parentheses open..close.
    int Commas(qsizetype open, qsizetype close) const
    {
        int commas = 0;
        for (qsizetype i = open + 1; i < close; ++i)
            if (m_depth[i] == m_depth[open] + 1 && IsPunct(i, u','))
                ++commas;
        return commas;
    }

    // Copies the tokens from..to-1 into m_out. A handler that consumes more tokens returns the
    // index of the last one it used, and the loop's ++i continues after it.
    void Emit(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            if (m_skip.contains(i)) {
                // A dropped word takes the blank before it along.
                if (i + 1 < to && m_tokens[i + 1].kind == Token::Space)
                    ++i;
                continue;
            }
            const Token& t = m_tokens[i];
            switch (t.kind) {
            case Token::Param: {
                // An explicit ?N keeps N, and a bare ? takes one more than the highest seen so
                // far, so "? ?3 ?" gives $1 $3 $4.
                const int number = t.text.size() > 1 ? t.text.mid(1).toInt() : m_params + 1;
                m_params = std::max(m_params, number);
                m_out += u'$' + QString::number(number);
                break;
            }
            case Token::Quoted:
                // Quoted names in the upsert's set list get the table prefix just as bare words
                // do.
                if (NeedsTable(i))
                    m_out += m_upsertTable + u'.';
                m_out += NameText(i);
                break;
            case Token::Ident: i = EmitWord(i); break;
            case Token::Punct:
                if (t.text == QLatin1String("=="))
                    m_out += u'=';
                else
                    m_out += t.text;
                // The ( has already been written; for a subquery in FROM, EmitSubquery writes the
                // rest through its ) and may add an alias.
                if (IsPunct(i, u'(') && IsSubqueryInFrom(i))
                    i = EmitSubquery(i);
                break;
            default: m_out += t.text; break;
            }
        }
    }

    // A parenthesis opens a FROM subquery when it starts with select, with or values and follows
    // from or join, or follows a comma whose nearest earlier clause word at the same depth is
    // from. The backward walk passes over join, on, as, and and or. Any other clause word, or
    // reaching an enclosing parenthesis, means it is not one.
    bool IsSubqueryInFrom(qsizetype open) const
    {
        const qsizetype inner = Next(open);
        if (!(IsWord(inner, u"select") || IsWord(inner, u"with") || IsWord(inner, u"values")))
            return false;
        const qsizetype prev = Previous(open);
        if (IsWord(prev, u"from") || IsWord(prev, u"join"))
            return true;
        // "from a, (select ...)": a comma of the FROM list of this level.
        if (!IsPunct(prev, u','))
            return false;
        for (qsizetype j = Previous(prev); j >= 0; j = Previous(j)) {
            if (m_depth[j] < m_depth[open])
                return false;
            if (m_depth[j] > m_depth[open] || m_tokens[j].kind != Token::Ident)
                continue;
            if (m_tokens[j].lower == QLatin1String("from"))
                return true;
            if (ClauseWords().contains(m_tokens[j].lower) && m_tokens[j].lower != QLatin1String("join") &&
                m_tokens[j].lower != QLatin1String("on") && m_tokens[j].lower != QLatin1String("as") &&
                m_tokens[j].lower != QLatin1String("and") && m_tokens[j].lower != QLatin1String("or"))
                return false;
        }
        return false;
    }

    // Emits a subquery of FROM after its opening parenthesis (already out)
    // and names it when it has no name. Returns the index of its ')'.
    qsizetype EmitSubquery(qsizetype open)
    {
        const qsizetype close = m_match[open];
        // An unmatched ( emits everything to the end and returns the token count, which ends the
        // caller's loop.
        if (close < 0) {
            Emit(open + 1, m_tokens.size());
            return m_tokens.size();
        }
        Emit(open + 1, close);
        m_out += u')';
        const qsizetype after = Next(close);
        // Counts as named when followed by a quoted name, by as, or by a word outside ClauseWords:
        // "(select 1) x" is named, "(select 1) where" is not.
        const bool named = after < m_tokens.size() &&
                           (m_tokens[after].kind == Token::Quoted ||
                            (m_tokens[after].kind == Token::Ident && (m_tokens[after].lower == QLatin1String("as") ||
                                                                      !ClauseWords().contains(m_tokens[after].lower))));
        if (!named)
            m_out += QStringLiteral(" as brennix_sub") + QString::number(++m_subqueries);
        return close;
    }

    // Emits a call f(args) as prefix + args + suffix; returns the index of its ')'.
    qsizetype EmitCall(qsizetype open, const QString& prefix, const QString& suffix)
    {
        const qsizetype close = m_match[open];
        m_out += prefix;
        if (close < 0) {
            Emit(open + 1, m_tokens.size());
            m_out += suffix;
            return m_tokens.size();
        }
        // The arguments are emitted recursively, so rewrites nest: ifnull(ifnull(a, b), c) becomes
        // coalesce(coalesce(a, b), c), because prefix replaces both the function's name and its (.
        Emit(open + 1, close);
        m_out += suffix;
        return close;
    }

    // Handles an identifier and returns the last token it consumed. call requires a matched (, so
    // the function rewrites never see an unclosed argument list.
    qsizetype EmitWord(qsizetype i)
    {
        const Token& t = m_tokens[i];
        const QString& w = t.lower;
        const qsizetype next = Next(i);
        const bool call = IsPunct(next, u'(') && m_match[next] >= 0;
        if (call) {
            const qsizetype open = next;
            const qsizetype close = m_match[open];
            if (w == QLatin1String("ifnull"))
                return EmitCall(open, QStringLiteral("coalesce("), QStringLiteral(")"));
            // With one argument, max and min stay aggregates; with a top-level comma they become
            // greatest and least.
            if ((w == QLatin1String("max") || w == QLatin1String("min")) && Commas(open, close) > 0)
                return EmitCall(open,
                                w == QLatin1String("max") ? QStringLiteral("greatest(") : QStringLiteral("least("),
                                QStringLiteral(")"));
            // The coalesce makes a sum over no rows give 0 instead of null.
            if (w == QLatin1String("total"))
                return EmitCall(open, QStringLiteral("coalesce(sum(brennix_num("), QStringLiteral(")), 0)"));
            // Only the argument-less form is rewritten.
            if (w == QLatin1String("last_insert_rowid") && Next(open) == close) {
                m_out += QStringLiteral("lastval()");
                return close;
            }
            if (w == QLatin1String("pragma_table_info"))
                return EmitCall(open, QStringLiteral("brennix_table_info("), QStringLiteral(")"));
            // A cast to any type other than the recognised numeric ones falls through and is
            // written as it stands.
            if (w == QLatin1String("cast")) {
                if (const qsizetype done = EmitCast(open, close); done >= 0)
                    return done;
            }
        }
        if (w == QLatin1String("like")) {
            m_out += QStringLiteral("ilike");
            return i;
        }
        // The blank already written before indexed is removed. Returning the name's index makes
        // Emit resume after it.
        if (w == QLatin1String("indexed") && IsWord(next, u"by") && IsName(Next(next))) {
            DropBlankBefore();
            return Next(next);
        }
        // Returning the index of indexed drops both words.
        if (w == QLatin1String("not") && IsWord(next, u"indexed")) {
            DropBlankBefore();
            return next;
        }
        // Marks that the upsert's where has begun, which widens what NeedsTable qualifies.
        if (w == QLatin1String("where") && m_upsertSet >= 0 && i > m_upsertSet)
            m_pastUpsertWhere = true;
        // Within an alter table statement, every text word at depth 0 gets collate "C", while text
        // inside parentheses is left unchanged.
        if (m_alterTable && w == QLatin1String("text") && m_depth[i] == 0) {
            m_out += QStringLiteral("text collate \"C\"");
            return i;
        }
        // Set on the statement's first word, before any later text word is seen.
        if (i == Next(-1) && w == QLatin1String("alter") && IsWord(next, u"table"))
            m_alterTable = true;
        if (NeedsTable(i))
            m_out += m_upsertTable + u'.';
        // Quoted only when bare: a call, or either side of a dot as in t.user, stays as written.
        if (w == QLatin1String("user") && !call && !IsPunct(next, u'.') && !IsPunct(Previous(i), u'.'))
            m_out += QStringLiteral("\"user\""); // bare, PostgreSQL's user is current_user
        else if (w == QLatin1String("rowid") || w == QLatin1String("sqlite_master"))
            m_out += NameText(i);
        else
            m_out += t.text;
        return i;
    }

    // cast(x as integer|real|numeric) -> SQLite's lenient conversions; -1
    // when the cast is of another type (kept as it stands).
    qsizetype EmitCast(qsizetype open, qsizetype close)
    {
        qsizetype as = -1;
        for (qsizetype j = open + 1; j < close; ++j)
            if (m_depth[j] == m_depth[open] + 1 && IsWord(j, u"as"))
                as = j;
        if (as < 0)
            return -1;
        QString type;
        for (qsizetype j = as + 1; j < close; ++j)
            if (m_tokens[j].kind == Token::Ident) {
                type = m_tokens[j].lower;
                break;
            }
        QString function;
        if (type == QLatin1String("integer") || type == QLatin1String("int") || type == QLatin1String("bigint"))
            function = QStringLiteral("brennix_int(");
        else if (type == QLatin1String("real") || type == QLatin1String("double") || type == QLatin1String("float"))
            function = QStringLiteral("brennix_real(");
        else if (type == QLatin1String("numeric"))
            function = QStringLiteral("brennix_num(");
        else
            return -1;
        m_out += function;
        qsizetype end = as;
        // Blanks around the argument are trimmed, so "cast( x as int )" wraps just x.
        while (end > open + 1 && m_tokens[end - 1].kind == Token::Space)
            --end;
        qsizetype begin = open + 1;
        while (begin < end && m_tokens[begin].kind == Token::Space)
            ++begin;
        // The argument is emitted recursively, so its own rewrites still apply.
        Emit(begin, end);
        m_out += u')';
        return close;
    }

    void DropBlankBefore()
    {
        // Removes only trailing spaces, not newlines or tabs.
        while (!m_out.isEmpty() && m_out.back() == u' ')
            m_out.chop(1);
    }

    QList<Token> m_tokens;
    // The partner index of each parenthesis; -1 for other tokens and for unmatched ones.
    QList<qsizetype> m_match;
    QList<qsizetype> m_depth;
    // Token indices that Emit drops, together with the blank after each.
    QSet<qsizetype> m_skip;
    QString m_out;
    int m_params = 0;
    int m_subqueries = 0;
    bool m_orIgnore = false;
    bool m_alterTable = false;
    QString m_upsertTable;
    // The index of the set in "do update set", or -1 when there is none.
    qsizetype m_upsertSet = -1;
    bool m_pastUpsertWhere = false;
};

} // namespace

namespace SqlDialect {

QByteArray ToServer(const QString& sql, int* paramCount)
{
    // A fresh Translator per call, so the numbering of bare ? and of subquery aliases starts over
    // for each statement.
    Translator t(sql);
    const QString out = t.Run();
    if (paramCount)
        *paramCount = t.params();
    return out.toUtf8();
}

} // namespace SqlDialect
