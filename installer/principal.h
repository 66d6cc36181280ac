#pragma once
// FrmPrincipal: the installer's one window. The operator types the machine number and presses
// "Instalar"; BitBtn1Click prepares the station folder and writes the station identity.
#include <QWidget>

#include <sondix/platform/database.h>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmPrincipal : public QWidget {
    Q_OBJECT

public:
    explicit TFrmPrincipal(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    // The station database in the station folder; closed until the install command opens it.
    sondix::platform::Connection cnn;

    void BitBtn1Click();
};
