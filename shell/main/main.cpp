// Brennix: issues, prints and keeps rent receipts.
#include "shell/BrennixApplication.h"
#include "shell/CReceiptApp.h"
#include "shell/WidgetServices.h"

int main(int argc, char** argv)
{
    BrennixApplication app(argc, argv);
    InstallWidgetServices();
    CReceiptApp theApp;
    return theApp.Run();
}
