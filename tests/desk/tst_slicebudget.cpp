// The time budget of a slice of work on the window's thread, on a clock the
// test moves by hand.
#include "desk/SliceBudget.h"

#include <QtTest>

class TestSliceBudget : public QObject {
    Q_OBJECT
private slots:
    void sliceStopsWhenItsTimeIsSpent_data();
    void sliceStopsWhenItsTimeIsSpent();
    void cheaperPiecesCountGently();
};

namespace {
constexpr qint64 kMs = 1000000;
using Pieces = QList<std::pair<qint64, qint64>>;

// Pieces of work of (units, nanoseconds) taken as a slice of a 5 ms budget
// takes them; returns how many were taken.
int RunSlice(SliceBudget& budget, qint64& now, const Pieces& pieces)
{
    budget.Start();
    int taken = 0;
    for (const auto& [units, ns] : pieces) {
        if (!budget.Fits(units))
            break;
        now += ns;
        budget.Done(units);
        ++taken;
        if (budget.Spent())
            break;
    }
    return taken;
}
} // namespace

void TestSliceBudget::sliceStopsWhenItsTimeIsSpent_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<int>("taken");
    const std::pair<qint64, qint64> oneMs{100, 1 * kMs};
    QTest::newRow("cheap pieces fill the budget") << Pieces(8, oneMs) << 5;
    QTest::newRow("a first piece over the budget is still taken, alone") << Pieces{{100, 12 * kMs}, oneMs, oneMs} << 1;
    QTest::newRow("a big piece that would run over waits for the next slice")
        << Pieces{oneMs, oneMs, {400, 4 * kMs}, oneMs} << 2;
    QTest::newRow("the machine slows down: fewer pieces") << Pieces{oneMs, {100, 3 * kMs}, oneMs, oneMs} << 2;
    QTest::newRow("nothing to take") << Pieces{} << 0;
}

void TestSliceBudget::sliceStopsWhenItsTimeIsSpent()
{
    QFETCH(Pieces, pieces);
    QFETCH(int, taken);
    qint64 now = 1000 * kMs;
    SliceBudget budget(5 * kMs, [&now] { return now; });
    QCOMPARE(RunSlice(budget, now, pieces), taken);
    // The next slice starts afresh: its first piece is always taken.
    QVERIFY(RunSlice(budget, now, {{100, 20 * kMs}}) == 1);
}

void TestSliceBudget::cheaperPiecesCountGently()
{
    qint64 now = 0;
    SliceBudget budget(5 * kMs, [&now] { return now; });
    RunSlice(budget, now, {{100, 4 * kMs}}); // 40 µs a unit
    QCOMPARE(budget.UnitNs(), 40000.0);
    RunSlice(budget, now, {{100, 0}});
    QCOMPARE(budget.UnitNs(), 30000.0); // three quarters of the old cost
    RunSlice(budget, now, {{100, 8 * kMs}});
    QCOMPARE(budget.UnitNs(), 80000.0); // a dearer piece at once
}

QTEST_GUILESS_MAIN(TestSliceBudget)
#include "tst_slicebudget.moc"
