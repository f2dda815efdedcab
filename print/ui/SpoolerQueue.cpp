#include "print/ui/SpoolerQueue.h"

#include <QLibrary>

namespace {

// The few CUPS entry points needed, taken at run time from the library that
// Qt's own CUPS print support already loads.
struct CupsOption {
    char* name;
    char* value;
};
struct CupsDest {
    char* name;
    char* instance;
    int isDefault;
    int numOptions;
    CupsOption* options;
};
using GetNamedDestFn = CupsDest* (*)(void* http, const char* name, const char* instance);
using GetOptionFn = const char* (*)(const char* name, int numOptions, CupsOption* options);
using FreeDestsFn = void (*)(int numDests, CupsDest* dests);

struct CupsApi {
    GetNamedDestFn getNamedDest = nullptr;
    GetOptionFn getOption = nullptr;
    FreeDestsFn freeDests = nullptr;
    bool ok = false;

    CupsApi()
    {
        QLibrary lib(QStringLiteral("cups"), 2);
        if (!lib.load())
            return;
        getNamedDest = reinterpret_cast<GetNamedDestFn>(lib.resolve("cupsGetNamedDest"));
        getOption = reinterpret_cast<GetOptionFn>(lib.resolve("cupsGetOption"));
        freeDests = reinterpret_cast<FreeDestsFn>(lib.resolve("cupsFreeDests"));
        ok = getNamedDest && getOption && freeDests;
    }
};

const CupsApi& Cups()
{
    static const CupsApi api;
    return api;
}

} // namespace

bool QueueAcceptsJobs(const QString& printerName, QString* reason)
{
    const CupsApi& cups = Cups();
    if (!cups.ok || printerName.isEmpty())
        return true;
    // A name may carry an instance after a slash.
    const QString queue = printerName.section(QLatin1Char('/'), 0, 0);
    const QString instance = printerName.section(QLatin1Char('/'), 1);
    const QByteArray q = queue.toLocal8Bit();
    const QByteArray i = instance.toLocal8Bit();
    CupsDest* dest = cups.getNamedDest(nullptr, q.constData(), instance.isEmpty() ? nullptr : i.constData());
    if (!dest)
        return true; // not a CUPS queue Qt knows otherwise; let the job decide
    const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->numOptions, dest->options);
    const char* message = cups.getOption("printer-state-message", dest->numOptions, dest->options);
    const bool accepts = !accepting || qstrcmp(accepting, "false") != 0;
    if (!accepts && reason && message)
        *reason = QString::fromLocal8Bit(message);
    cups.freeDests(1, dest);
    return accepts;
}
