#pragma once
// What the system spooler says about a print queue before a job is sent to it.
// Qt hands the finished job to CUPS without reporting whether CUPS took it, so
// a queue that refuses jobs is asked about beforehand.
#include <QString>

// False when the spooler states that the queue named printerName does not
// accept jobs (reason: the spooler's message, when it gives one). True when it
// accepts them or when the spooler cannot be asked (no CUPS library).
bool QueueAcceptsJobs(const QString& printerName, QString* reason = nullptr);
