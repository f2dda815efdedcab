#pragma once
// The time the window's thread gives to one slice of work done between its
// events (the rows of a filling list taken in pieces), and what a unit of that
// work has cost so far. A slice takes a further piece only when the time the
// piece is expected to take, going by the pieces measured before, still fits
// in what is left of the slice: on a busy machine the pieces cost more and a
// slice takes fewer of them. The first piece of a slice is always taken, so
// the work goes on however slow the machine is.
#include <QtGlobal>
#include <functional>

class SliceBudget {
public:
    // Nanoseconds from any fixed start, never going back.
    using Clock = std::function<qint64()>;
    static qint64 SteadyNs();

    explicit SliceBudget(qint64 budgetNs, Clock clock = {});

    // A slice begins now.
    void Start();
    // True when a piece of units units is expected to end within the slice's
    // time (always for the slice's first piece).
    bool Fits(qint64 units) const;
    // A piece of units units has just ended (it began at Start() or at the
    // end of the piece before).
    void Done(qint64 units);
    // True once the slice's time is spent.
    bool Spent() const { return Elapsed() >= m_budget; }
    qint64 Elapsed() const { return m_clock() - m_start; }
    // The cost of one unit as measured so far (0 before the first piece).
    double UnitNs() const { return m_unitNs; }

private:
    Clock m_clock;
    qint64 m_budget;
    qint64 m_start = 0;
    qint64 m_pieceStart = 0;
    bool m_taken = false; // a piece was taken in this slice
    double m_unitNs = 0;
};
