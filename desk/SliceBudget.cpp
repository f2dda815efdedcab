/*
 * Paces pieces of work within a time slice: Start marks the slice and its first piece, Fits
 * predicts a piece from the unit cost Done measured, and that cost carries over into later slices
 * because Start leaves it alone.
 */
#include "desk/SliceBudget.h"

#include <algorithm>
#include <chrono>

qint64 SliceBudget::SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SliceBudget::SliceBudget(qint64 budgetNs, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&SliceBudget::SteadyNs))
    , m_budget(budgetNs)
{
}

void SliceBudget::Start()
{
    m_start = m_pieceStart = m_clock();
    m_taken = false;
}

bool SliceBudget::Fits(qint64 units) const
{
    if (!m_taken)
        return true;
    // E.g. 2 ms spent, 10 µs a unit and 500 units predict 7 ms, so a 6 ms budget refuses the
    // piece.
    return double(Elapsed()) + m_unitNs * double(units) <= double(m_budget);
}

void SliceBudget::Done(qint64 units)
{
    const qint64 now = m_clock();
    const double cost = double(now - m_pieceStart) / double(std::max<qint64>(1, units));
    m_pieceStart = now;
    m_taken = true;
    // A dearer piece counts at once (the machine got busy), a cheaper one
    // brings the cost down gently.
    m_unitNs = m_unitNs == 0 || cost > m_unitNs ? cost : 0.75 * m_unitNs + 0.25 * cost;
}
