// SondixInstall: run once per workstation from the folder that holds the station's three files.
#include "principal.h"

#include "sondix/platform/application.h"

#include <QApplication>

int main(int argc, char** argv) {
    sondix::platform::prepareRuntimeDirectory();
    QApplication app(argc, argv);
    TFrmPrincipal FrmPrincipal;
    FrmPrincipal.show();
    return app.exec();
}
