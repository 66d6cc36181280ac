/*
 * Builds the installer's window in code and answers its one button. The constructor sets up the
 * connection from the local connection string and wires the click. The click checks the typed
 * number, installs through that same connection, reports success and quits; anything thrown on the
 * way skips both of those last steps.
 */
#include "principal.h"

#include "window_font.h"

#include <sondix/installer/station_install.h>

#include <sondix/connection_strings.h>
#include <sondix/platform/application.h>
#include <sondix/platform/files.h>
#include <sondix/station.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace platform = sondix::platform;

namespace installer = sondix::installer;

// The widgets take this window as parent, so Qt deletes them with it and no destructor is needed.
TFrmPrincipal::TFrmPrincipal(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)), Edit1(new QLineEdit(this)), BitBtn1(new QPushButton(this)),
      cnn(sondix::localConnectionString()) {
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Instalación VEXA Encuesta"));
    resize(328, 180);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(sondix::installer::windowFont());

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(112, 32, 60, 13);
    Label1->setText(QStringLiteral("Maquina No."));

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(112, 51, 121, 21);
    Edit1->setMaxLength(std::numeric_limits<int>::max()); // the machine number has no limit

    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(112, 78, 121, 59);
    BitBtn1->setText(QStringLiteral("Instalar"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmPrincipal::BitBtn1Click);

    setTabOrder(Edit1, BitBtn1);
    Edit1->setFocus();
}

void TFrmPrincipal::BitBtn1Click() {
    platform::runHandler([this] {
        // Refused before anything is made.
        const QString refusal = installer::machineNumberRefusal(Edit1->text());
        if (!refusal.isEmpty()) {
            platform::showMessage(refusal);
            return;
        }
        // installStation() does not check the number itself, and by the time it writes the
        // identity the folder and copies exist, so the refusal has to come first.
        installer::installStation(Edit1->text(), cnn);
        platform::showMessage(QStringLiteral("Instalación Terminada!"));
        // Takes effect once this handler returns to the event loop that main() runs.
        QCoreApplication::quit();
    });
}
