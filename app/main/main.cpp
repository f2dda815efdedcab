// Brennix: issues, prints and keeps rent receipts.
#include "app/ui/BrennixApplication.h"
#include "app/ui/CReceiptApp.h"
#include "app/ui/WidgetServices.h"

int main(int argc, char** argv)
{
    BrennixApplication app(argc, argv);
    InstallWidgetServices();
    CReceiptApp theApp;
    return theApp.Run();
}
