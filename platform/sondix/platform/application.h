#pragma once
// The application object's services: its title, the three boxes, the event pump and the
// guarded running of event handlers.
#include <QString>
#include <functional>

class QWidget;

namespace sondix::platform {

// Called before the application object exists. A session started without XDG_RUNTIME_DIR (a
// service, a machine without a login session) gets the private folder Qt would fall back to,
// /tmp/runtime-<user>, made or checked here (a folder of this user, closed to others) and
// named in the variable, so the program starts without Qt's warning about it. A folder that is
// someone else's or open to others is left for Qt to refuse.
void prepareRuntimeDirectory();

// The executable's file name without folder and without everything from its first dot, every
// letter but the first in lower case: "Sondix.exe" -> "Sondix", "SondixInstall.exe" ->
// "Sondixinstall".
QString applicationTitleFor(const QString& executablePath);
QString applicationTitle(); // of the running program

// The modal information box: the text, one OK button, the application title. Returns when it is
// dismissed.
void showMessage(const QString& text);

// The standard error box for an error that leaves an event handler.
void showErrorBox(const QString& text);

// The fatal-error box shown when the main window cannot be created.
void showFatalErrorBox(const QString& text);

// Runs an event handler; an error that leaves it is shown in the standard error box and the
// handler has stopped there. The program goes on.
void runHandler(const std::function<void()>& handler);

// Tests replace the boxes with a recorder so that no modal loop starts. Kind is "message",
// "error" or "fatal". Pass an empty function to restore the real boxes.
using BoxRecorder =
    std::function<void(const QString& kind, const QString& title, const QString& text)>;
void setBoxRecorderForTests(BoxRecorder recorder);

} // namespace sondix::platform
