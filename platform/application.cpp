#include "sondix/platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sondix::platform {

namespace {

BoxRecorder& recorder() {
    static BoxRecorder r;
    return r;
}

// The window that owns a box: the active one, so the box is modal over it and centred on it.
QWidget* boxOwner() {
    return QApplication::activeWindow();
}

// Qt's own Spanish for the boxes' buttons ("Aceptar"), read when the first box is shown, so
// that no program's start pays for it. Without Qt's translations installed the button says "OK".
void loadQtSpanish() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_es"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// A box over its owner that keeps the owner's keyboard. Under the kiosk's compositor (cage's
// Xwayland) a box that took the keyboard left it to nobody once it closed, until the next click:
// the compositor's window manager counts the box as its program's focused window and gives the
// keyboard to no other when the box goes. So the owner keeps the keyboard and its keys go to the
// box; every other press on the owner is dropped while the box is up, as a modal box's would be.
class BoxInput : public QObject {
public:
    explicit BoxInput(QMessageBox& box) : box_(box) { qApp->installEventFilter(this); }
    ~BoxInput() override { qApp->removeEventFilter(this); }
    BoxInput(const BoxInput&) = delete;
    BoxInput& operator=(const BoxInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || window == box_.windowHandle() || !box_.isVisible())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            QCoreApplication::sendEvent(target(), event);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // The box's focused control; a box never activated may have none yet: then its button.
    QWidget* target() const {
        if (QWidget* focused = box_.focusWidget())
            return focused;
        if (QPushButton* button = box_.defaultButton())
            return button;
        return &box_;
    }

    QMessageBox& box_;
};

void showBox(const QString& kind, QMessageBox::Icon icon, const QString& text) {
    const QString title = applicationTitle();
    if (recorder()) {
        recorder()(kind, title, text);
        return;
    }
    loadQtSpanish();
    QWidget* const owner = boxOwner();
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    // The box places and stacks itself instead of asking a window manager. The kiosk's
    // compositor (cage's Xwayland) answers no request of a second window: the box kept the
    // 100 x 30 it was created with, drawn empty, and stayed below the full-screen window in X's
    // stacking, so that every click went to the window it blocks. Unmanaged, the box is made at
    // its size, on top, over its owner's middle.
    // Without an owner, nothing else is to be answered: the box is modal and takes the keyboard.
    // (Its modality is set first: setting it after would drop the window flag.)
    if (!owner)
        box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::X11BypassWindowManagerHint);
    if (!owner) {
        box.exec();
        return;
    }
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    const BoxInput input(box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec(QEventLoop::DialogExec);
}

} // namespace

QString applicationTitleFor(const QString& executablePath) {
    // The file name alone, whichever separator the path uses.
    QString name = executablePath;
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle() {
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}

void showMessage(const QString& text) {
    showBox(QStringLiteral("message"), QMessageBox::Information, text);
}

void showErrorBox(const QString& text) {
    showBox(QStringLiteral("error"), QMessageBox::Critical, text);
}

void showFatalErrorBox(const QString& text) {
    showBox(QStringLiteral("fatal"), QMessageBox::Critical, text);
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
}

void setBoxRecorderForTests(BoxRecorder r) {
    recorder() = std::move(r);
}

void prepareRuntimeDirectory() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given)
        return;
    const uid_t uid = geteuid();
    const passwd* user = getpwuid(uid);
    const std::string folder =
        "/tmp/runtime-" + (user && user->pw_name && *user->pw_name ? std::string(user->pw_name)
                                                                   : std::to_string(uid));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        return;
    if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace sondix::platform
