#pragma once
// FrmEncuesta: the station's one window. It shows the questionnaire one page at a time, walks the
// respondent through it with the next control (Image2), stores the response and, on "Salir",
// starts a fresh copy of the program for the next respondent.
//
// Threads: the window, its pages, the model and every handler live on the GUI thread. The one
// other thread is the save's: GuardarDatos() hands it a copy of the answers and the StationSave
// (which nothing else touches while it runs), then waits in a nested event loop until it has
// finished, so the saving page and its gauge keep painting. Meanwhile the next control is
// disabled, the saving page is not a page the next control acts on, a close request is ignored,
// and SIGTERM or SIGINT only ends the process once the save has returned: every transaction of
// the save has then committed or rolled back. The save's thread reaches the window only by
// queued calls that move the gauge. A connection to a server made ahead is moved on by a timer
// on the GUI thread until the save takes it over (StationConcentratorOpener).
#include "sondix/station/station_concentrator.h"
#include "sondix/station/station_save.h"
#include "sondix/station_settings.h"
#include "sondix/survey/model.h"

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;

namespace sondix::station {

class ClickArea;
class QuestionReader;
class FocusRing;
class IdleReset;

class TFrmEncuesta : public QWidget {
    Q_OBJECT

public:
    // Creates every control and page and opens the station database; throws the platform's
    // error when the database cannot be opened. The settings of sondix.ini add the idle reset;
    // the defaults are the window as designed.
    explicit TFrmEncuesta(const StationSettings& settings = {}, QWidget* parent = nullptr);
    // The same with the station database opened beforehand (StationSave::openStationDatabase).
    TFrmEncuesta(const StationSettings& settings, platform::Connection station,
                 QWidget* parent = nullptr);
    ~TFrmEncuesta() override;

    // One respondent's selections and comments.
    const survey::Model& model() const { return model_; }

    // The questionnaire pages are made when the respondent first leaves the title page: the
    // information page at once, the others one a turn of the event loop once it has been
    // painted, so that a station waiting at its title page holds none of them. This makes
    // whatever is still missing at once; the next control calls it before it leaves a
    // questionnaire page, and tests that reach into the pages from the title page call it.
    void completeDesign();

    // Event handlers.
    void FormCreate();
    void Image2Click();
    void BitBtn1Click();

    // SIGTERM or SIGINT: the process ends at once, or, during the save, as soon as the save has
    // returned.
    void requestEnd();

protected:
    bool event(QEvent* event) override;
    // A close request from the window system (Alt+F4, a close button) is ignored: a kiosk
    // without its window would be dark until somebody came. Only the station itself ends.
    void closeEvent(QCloseEvent* event) override;

private:
    // fixed_controls.cpp: the background pictures, the next control, title, saving and thanks
    // pages.
    void createFixedControls();
    void createTitlePage();
    void createSavingPage();
    void createThanksPage();

    // pages.cpp: the questionnaire pages, built from the questionnaire in its order. Makes the
    // next page not made yet; false when every page exists.
    bool createNextQuestionnairePage();
    // fixed_controls.cpp: the information page follows the title page's first paint; the
    // first click makes it if it is not there yet, and the rest follow its first paint.
    void makeInformationPage();
    void startDesign();
    void continueDesign();
    int pagesMade_ = 0;
    bool titlePainted_ = false;
    bool designPending_ = false; // the next paint of the window starts the rest of the pages
    QFrame* createPage(const QString& name, const QSize& size);
    void fillInformationPage(QFrame* panel, const survey::Page& page);
    void fillClassificationPage(QFrame* panel, const survey::Page& page);
    void fillScalePage(QFrame* panel, const survey::Page& page);
    void fillServicePage(QFrame* panel, const survey::Page& page);
    void fillCommentsPage(QFrame* panel, const survey::Page& page);
    void addScaleHeader(QFrame* panel, const survey::Page& page);
    const QPixmap& facePicture(int number);
    using ButtonGeometry = std::function<QRect(const survey::Option&, const QRadioButton&)>;
    void addRadioQuestion(QFrame* box, const survey::Question& question,
                          const ButtonGeometry& geometry);
    // Voz=si: the button that reads the question aloud; nothing without Voz.
    void addSpeaker(QWidget* parent, const survey::Question& question, const QPoint& at);
    // Voz=si: F1 reads the question whose option has the focus.
    void readFocusedQuestion();

    // sequence.cpp: the page convention, the answered flags and the walk.
    void showPage(QFrame* page);
    void announcePage(QWidget* page);
    void hidePage(QFrame* page);
    void optionSelected(const QString& key, int place);
    bool pageAnswered(const QString& pageName) const;
    // A refused page shows where: each unanswered question of the page is framed in red and
    // described as unanswered, and the focus goes to the first; answering a question takes its
    // frame away.
    void markUnanswered(const QString& pageName);
    void unmark(const QString& key);
    void leavePage(QFrame* page, QFrame* next);
    void closeQuestionnaire();
    // What the idle reset watches on the page now shown.
    void watchIdle();
    // The reading time of the page shown when it only asks to be read, else 0.
    int readingSeconds() const;
    // Each page opens with the keyboard's focus on its first control, else on the next control.
    void focusFirstControl(QWidget* page);

    // The end of the cycle, by "Salir" or the idle reset: starts the station's copy of the
    // program (else the running program's file) and ends this process. Throws when neither can
    // start; the process then stays as it is.
    void relaunch();
    // Ends the event loop and with it the process; only the station ends itself.
    void leave();

    // save.cpp: stores the response and forwards it to the concentrator on the save's thread
    // while the saving page stays painted.
    void GuardarDatos();
    bool saving_ = false;
    bool endRequested_ = false;
    bool leaving_ = false;

    // Fixed controls.
    QLabel* Image1 = nullptr;
    ClickArea* Image2 = nullptr;
    QLabel* Image87 = nullptr;
    QLabel* Image18 = nullptr;
    QLabel* Image88 = nullptr;
    // Title page.
    QFrame* p0 = nullptr;
    QLabel* Label342 = nullptr;
    QLabel* Image78 = nullptr;
    QLabel* Label305 = nullptr;
    QLabel* Image85 = nullptr;
    QLabel* Image86 = nullptr;
    // Saving page.
    QFrame* Panel1 = nullptr;
    QLabel* Label346 = nullptr;
    QProgressBar* Pb = nullptr;
    // Thanks page.
    QFrame* p20 = nullptr;
    QLabel* Label336 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    // Questionnaire pages.
    QFrame* P1 = nullptr;
    QFrame* P2 = nullptr;
    QFrame* p7 = nullptr;
    QFrame* p9 = nullptr;
    QFrame* p11 = nullptr;
    QFrame* p12 = nullptr;
    QFrame* p14 = nullptr;
    QFrame* p15 = nullptr;
    QFrame* p17 = nullptr;
    QFrame* p18 = nullptr;
    QFrame* P19_1 = nullptr;
    QRadioButton* RadioButton34 = nullptr; // classification "ADMINISTRATIVO": p9 is skipped
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr; // never visible: holds the concentrator file's lines
    QPlainTextEdit* Memo3 = nullptr;

    // The concentrator, connected ahead when it is a server, and the save, with the station
    // database it opens while the window is created.
    StationConcentratorOpener concentrators_;
    std::unique_ptr<StationSave> save_;
    IdleReset* idle_ = nullptr;
    FocusRing* focusRing_ = nullptr;
    QuestionReader* reader_ = nullptr; // Voz=si
    bool touch_ = false;               // Tactil=si

    // The five faces of the scale headers by number, decoded once for all pages.
    std::array<QPixmap, 6> faces_;

    survey::Model model_;
    // The answered flag of every radio question, by key: false until one of its options is
    // selected, never false again.
    QHash<QString, bool> answered_;
    // Each radio question's box (its row or group), by key, and the frames of a refused page.
    QHash<QString, QFrame*> questionBoxes_;
    QHash<QString, QFrame*> unansweredMarks_;
};

} // namespace sondix::station
