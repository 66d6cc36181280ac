// SondixInstall: run once per workstation from the folder that holds the station's three files.
#include "principal.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TFrmPrincipal FrmPrincipal;
    FrmPrincipal.show();
    return app.exec();
}
