#include "principal.h"

#include "window_font.h"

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

namespace {

// Why a machine number cannot be installed, for the operator; empty when it can.
QString machineNumberRefusal(const QString& machineNumber) {
    const qsizetype length = machineNumber.toUcs4().size();
    if (length > sondix::kMaxMachineNumberLength)
        return QStringLiteral("El número de máquina es demasiado largo: tiene %1 caracteres y "
                              "admite a lo sumo %2.")
            .arg(length)
            .arg(sondix::kMaxMachineNumberLength);
    for (const char32_t c : machineNumber.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control)
            return QStringLiteral("El número de máquina no puede contener caracteres de control.");
    }
    return {};
}

} // namespace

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
        // Refused before anything is made: a number whose identity cannot carry every counter
        // within the 255 characters of Id would make every later save fail.
        const QString refusal = machineNumberRefusal(Edit1->text());
        if (!refusal.isEmpty()) {
            platform::showMessage(refusal);
            return;
        }
        // Fails with "I/O error 183." when the folder is already there: a workstation is
        // installed once, and a second run needs the folder removed first.
        platform::createFolder(sondix::kStationFolder);
        // A copy that fails stops the install with an error naming the file; only the optional
        // concentrador.ini may be absent from the kit.
        for (const sondix::InstallCopy& copy : sondix::installCopies()) {
            if (copy.optional && !platform::fileExists(copy.source))
                continue;
            platform::copyFile(copy.source, copy.target);
        }
        cnn.execute(QStringLiteral("UPDATE tbl_app_consecutivo SET Equipo = ?"),
                    {QStringLiteral("M") + Edit1->text() + QStringLiteral("-")});
        platform::showMessage(QStringLiteral("Instalación Terminada!"));
        QCoreApplication::quit();
    });
}
