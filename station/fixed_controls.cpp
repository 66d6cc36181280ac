// The window itself and the controls that do not come from the questionnaire: the background
// pictures, the next control, the title page, the saving page and the thanks page.
#include "sondix/station/click_area.h"
#include "sondix/station/focus_ring.h"
#include "sondix/station/frm_encuesta.h"
#include "sondix/station/idle_reset.h"
#include "sondix/station/question_reader.h"
#include "sondix/station/station_accessible.h"
#include "sondix/station/station_fonts.h"
#include "sondix/station/station_stage.h"

#include "sondix/art/art.h"
#include "sondix/platform/application.h"
#include "sondix/platform/error.h"
#include "sondix/platform/shell.h"
#include "sondix/station.h"
#include "sondix/station/station_concentrator.h"
#include "sondix/station_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace sondix::station {

namespace {

const QString kSurveyTitle = QStringLiteral("Encuesta de satisfacción del empleado");

QLabel* picture(QWidget* parent, const char* name, const QString& resource, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(stationPicture(resource)); // a missing picture leaves the control empty
    label->setGeometry(geometry);
    return label;
}

// A page's title is read as a heading.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
              const QFont& font, Qt::Alignment alignment, bool heading = false) {
    auto* l = heading ? new StationHeading(text, parent) : new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(alignment);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Without the station database there is no window: it is opened first.
TFrmEncuesta::TFrmEncuesta(const StationSettings& settings, QWidget* parent)
    : TFrmEncuesta(settings, StationSave::openStationDatabase(), parent) {}

TFrmEncuesta::TFrmEncuesta(const StationSettings& settings, platform::Connection station,
                           QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmEncuesta"));

    save_ = std::make_unique<StationSave>(
        [this](const QString& line) { return concentrators_.open(line); }, std::move(station));

    setWindowTitle(QStringLiteral("FrmEncuesta"));
    // The caption is the design's, for the window system; a screen reader names the survey.
    setAccessibleName(kSurveyTitle);
    setWindowIcon(QIcon(QPixmap::fromImage(art::picture(QLatin1String(art::kProgramIcon)))));
    setFixedSize(800, 600);
    setFont(stationFont(11));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    registerStationAccessibles();
    createFixedControls();
    focusRing_ = new FocusRing(this);
    touch_ = settings.touch;
    if (settings.voice) {
        // The speech engine starts only on a station that reads aloud.
        reader_ = new QuestionReader(this);
        auto* read = new QShortcut(QKeySequence(Qt::Key_F1), this);
        connect(read, &QShortcut::activated, this, &TFrmEncuesta::readFocusedQuestion);
    }
    if (settings.idleSeconds > 0) {
        idle_ = new IdleReset(this, settings.idleSeconds, settings.noticeSeconds);
        // The respondent is gone: the next one gets a fresh process, as after "Salir". Nothing
        // was stored and nothing of the answers stays behind; the log says which end it was,
        // never on which page (the pages shown give answers away).
        connect(idle_, &IdleReset::expired, this, [this] {
            appendToStationLog(stationNoteLine(
                QDateTime::currentDateTime(),
                p20->isHidden()
                    ? QStringLiteral("Reinicio por inactividad en el cuestionario: no se guardó "
                                     "nada y la estación vuelve a empezar")
                    : QStringLiteral("Reinicio por inactividad en la página de agradecimiento: "
                                     "la estación vuelve a empezar")));
            platform::runHandler([this] { relaunch(); });
        });
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    FormCreate();
}

TFrmEncuesta::~TFrmEncuesta() = default;

bool TFrmEncuesta::event(QEvent* e) {
    // Return and Enter press the focused button as Space does: a push button outside a dialog
    // leaves them to its window, where they did nothing ("Salir" among them).
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && button && button->isEnabled() &&
            button->isVisible()) {
            button->click();
            return true;
        }
    }
    const bool handled = QWidget::event(e);
    // Each timer fires once the paint has reached the screen: the title page's first paint
    // makes the information page, the information page's first paint the rest.
    if (e->type() == QEvent::Paint && !titlePainted_) {
        titlePainted_ = true;
        QTimer::singleShot(0, this, &TFrmEncuesta::makeInformationPage);
    }
    if (e->type() == QEvent::Paint && designPending_) {
        designPending_ = false;
        QTimer::singleShot(0, this, &TFrmEncuesta::continueDesign);
    }
    return handled;
}

void TFrmEncuesta::makeInformationPage() {
    while (!P1 && createNextQuestionnairePage()) {
    }
}

void TFrmEncuesta::startDesign() {
    makeInformationPage();
    designPending_ = true;
}

void TFrmEncuesta::continueDesign() {
    // One page a turn of the event loop, so that a click or a key waits for one page at most.
    if (createNextQuestionnairePage())
        QTimer::singleShot(0, this, &TFrmEncuesta::continueDesign);
}

void TFrmEncuesta::completeDesign() {
    while (createNextQuestionnairePage()) {
    }
}

void TFrmEncuesta::createFixedControls() {
    Image1 = picture(this, "Image1", QString(), {0, 0, 800, 600});
    Image1->setPixmap(stationPicture(QLatin1String(art::kBackground)));
    // Never shown: it holds the end background for the thanks page, decoded only then, so that
    // the station does not hold a second 800 x 600 picture from its title page on.
    Image88 = picture(this, "Image88", QString(), {0, 0, 800, 600});
    Image88->hide();
    Image87 = picture(this, "Image87", QLatin1String(art::kConsultancyLogoSmall), {8, 548, 72, 48});
    Image87->hide();
    Image18 = picture(this, "Image18", QLatin1String(art::kVexaEmblemSmall), {88, 548, 38, 48});
    Image18->hide();

    // The next control lies over the "Continuar" button drawn into the background.
    Image2 = new ClickArea(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(623, 560, 169, 32);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setAccessibleName(QStringLiteral("Continuar"));
    connect(Image2, &ClickArea::clicked, this,
            [this] { platform::runHandler([this] { Image2Click(); }); });

    createTitlePage();
    createSavingPage();
    createThanksPage();
}

void TFrmEncuesta::createTitlePage() {
    p0 = createPage(QStringLiteral("p0"), {784, 535});
    p0->setAccessibleName(kSurveyTitle);
    Label342 = label(p0, "Label342", kSurveyTitle, {178, 10, 399, 78}, stationFont(32, true),
                     Qt::AlignCenter, true);
    Image78 = picture(p0, "Image78", QLatin1String(art::kAltivenLogo), {192, 113, 407, 122});
    Image78->setAccessibleName(QStringLiteral("Altiven"));
    Label305 = label(p0, "Label305", QStringLiteral("2013"), {192, 241, 407, 13}, font(),
                     Qt::AlignHCenter | Qt::AlignTop);
    Image85 = picture(p0, "Image85", QLatin1String(art::kConsultancyLogo), {192, 426, 150, 100});
    Image86 = picture(p0, "Image86", QLatin1String(art::kVexaEmblem), {525, 426, 80, 100});
}

void TFrmEncuesta::createSavingPage() {
    Panel1 = createPage(QStringLiteral("Panel1"), {784, 546});
    Panel1->setAccessibleName(QStringLiteral("Guardando datos, por favor espera un momento..."));
    Label346 =
        label(Panel1, "Label346", QStringLiteral("Guardando datos, por favor espera un momento..."),
              {116, 184, 525, 25}, stationFont(21, true), Qt::AlignLeft | Qt::AlignTop, true);
    Pb = new QProgressBar(Panel1);
    Pb->setObjectName(QStringLiteral("Pb"));
    Pb->setGeometry(116, 217, 526, 17);
    Pb->setRange(0, 100);
    Pb->setValue(0);
    Pb->setTextVisible(true);
    Pb->setAlignment(Qt::AlignCenter);
    Pb->setFormat(QStringLiteral("%p%"));
    // White ground, black bar; the style writes the percentage in inverse colours over the bar.
    QPalette gauge = Pb->palette();
    gauge.setColor(QPalette::Base, Qt::white);
    gauge.setColor(QPalette::Window, Qt::white);
    gauge.setColor(QPalette::Highlight, Qt::black);
    gauge.setColor(QPalette::Text, Qt::black);
    gauge.setColor(QPalette::WindowText, Qt::black);
    gauge.setColor(QPalette::HighlightedText, Qt::white);
    Pb->setPalette(gauge);
}

void TFrmEncuesta::createThanksPage() {
    p20 = createPage(QStringLiteral("p20"), {784, 535});
    p20->setAccessibleName(QStringLiteral("¡Gracias por su participación!"));
    Label336 = label(p20, "Label336", QStringLiteral("¡Gracias por su participación!"),
                     {44, 157, 702, 58}, stationFont(48, true), Qt::AlignLeft | Qt::AlignTop, true);
    BitBtn1 = new QPushButton(QStringLiteral("Salir"), p20);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(328, 264, 137, 33);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { BitBtn1Click(); }); });
}

void TFrmEncuesta::readFocusedQuestion() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (const survey::Question* question =
            model_.questionnaire().questionOfButton(focus->objectName()))
        reader_->read(*question);
}

void TFrmEncuesta::FormCreate() {
    showPage(p0);
}

void TFrmEncuesta::BitBtn1Click() {
    appendToStationLog(stationNoteLine(QDateTime::currentDateTime(),
                                       QStringLiteral("Salir: la estación vuelve a empezar")));
    relaunch();
}

void TFrmEncuesta::relaunch() {
    // The next respondent gets a fresh process: start the station's own copy of the program,
    // whichever copy is running, and end this one. When that copy cannot start, the running
    // program's file serves instead; when neither starts, this process stays on its page with
    // the error, so that the station never goes dark.
    try {
        platform::shellOpen(kStationProgramPath);
    } catch (const platform::Error& stationCopy) {
        try {
            platform::shellOpen(QCoreApplication::applicationFilePath());
        } catch (const platform::Error& runningProgram) {
            throw platform::Error(stationCopy.message() + QLatin1Char('\n') +
                                  runningProgram.message());
        }
    }
    leave();
}

void TFrmEncuesta::leave() {
    leaving_ = true;
    // exit() ends every running event loop, a message box's and the save's wait included,
    // without asking the window, which would refuse.
    QCoreApplication::exit(0);
}

void TFrmEncuesta::requestEnd() {
    if (saving_)
        endRequested_ = true; // the save's wait ends the process once the save has returned
    else
        leave();
}

void TFrmEncuesta::closeEvent(QCloseEvent* event) {
    if (leaving_)
        event->accept();
    else
        event->ignore();
}

} // namespace sondix::station
