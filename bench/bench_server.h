#pragma once
// The record list's figures on a server book (brennix_bench N --postgresql):
// the local book at localBook is moved to a fresh database on the server named
// by BRENNIX_BENCH_PG_HOST, _PORT, _USER and _PASSWORD (else the test server's
// BRENNIX_TEST_PG_*, else a throwaway cluster of scripts/pg-cluster.sh started
// for the run and stopped at its end), measured there and dropped. Returns the
// program's exit code.
#include <QString>

int MeasureServerBook(const QString& localBook);

// The process's peak resident memory so far, in MB (Linux; 0 elsewhere).
double PeakMb();
