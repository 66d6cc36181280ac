// The questionnaire pages, built from the questionnaire: every title, label, face, row panel,
// group box, radio button and comment box stands where the questionnaire's layout says.
#include "sondix/station/frm_encuesta.h"
#include "sondix/station/question_reader.h"
#include "sondix/station/screen_keyboard.h"
#include "sondix/station/station_accessible.h"
#include "sondix/station/station_fonts.h"
#include "sondix/station/station_stage.h"

#include "sondix/art/art.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>

namespace sondix::station {

using survey::Option;
using survey::Page;
using survey::PageKind;
using survey::Paragraph;
using survey::Question;
using survey::QuestionKind;
using survey::Scale;
using survey::ScaleLayout;

namespace {

constexpr int kButtonSize = 17;
constexpr int kSpeakerSize = 18; // Voz=si: the button that reads a question aloud
constexpr int kSpeakerRoom = kSpeakerSize + 4;
constexpr int kFaceSize = 48;
constexpr int kParagraphWidth = 665;
constexpr int kBulletIndent = 24; // the tab after the bullet: the text hangs at this indent

const int kTextPixels = pointsToPixels(12);
const int kLabelPixels = pointsToPixels(8);

// A panel with the platform's raised edge of one pixel.
QFrame* raised(QFrame* frame, const QString& name, const QRect& geometry) {
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    frame->setGeometry(geometry);
    return frame;
}

QFrame* panel(QWidget* parent, const QString& name, const QRect& geometry) {
    return raised(new QFrame(parent), name, geometry);
}

// A page, or the box or row of a question's options.
QFrame* group(QWidget* parent, StationGroup::Kind kind, const QString& name,
              const QRect& geometry) {
    return raised(new StationGroup(parent, kind), name, geometry);
}

// A label at a point, as wide as its text; a heading is read as one.
QLabel* textAt(QWidget* parent, const QString& text, const QPoint& at, const QFont& font,
               bool heading = false) {
    auto* label = heading ? new StationHeading(text, parent) : new QLabel(text, parent);
    label->setFont(font);
    label->move(at);
    label->resize(label->sizeHint());
    keepAccentsVisible(label);
    return label;
}

// A word-wrapped label of a given width, as tall as its wrapped text.
QLabel* wrappedText(QWidget* parent, const QString& text, const QPoint& at, int width,
                    const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setGeometry(at.x(), at.y(), width, label->heightForWidth(width));
    keepAccentsVisible(label);
    return label;
}

QLabel* face(QWidget* parent, const QPixmap& picture, const QPoint& at, const QString& column) {
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAccessibleName(QStringLiteral("Cara de la columna «%1»").arg(column));
    label->setGeometry(at.x(), at.y(), kFaceSize, kFaceSize);
    return label;
}

// A loudspeaker with two waves, drawn for the screen's pixels.
QIcon speakerIcon() {
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap picture(QSize(kSpeakerSize - 4, kSpeakerSize - 4) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({{1, 5}, {4, 5}, {8, 1.5}, {8, 12.5}, {4, 9}, {1, 9}}));
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(6, 4, 5, 6), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(6, 1.5, 7.5, 11), -60 * 16, 120 * 16);
    return QIcon(picture);
}

// Tactil=si: an option's cell in its box or row. On a scale or service row, its column across
// the row: from halfway to the column on its left to halfway to the one on its right, the outer
// ones as wide as their neighbours. On the classification page, its line: from its circle to the
// next column of options or the box's edge, as high as the lines lie apart.
QRect touchCell(const QWidget* box, const Question& question, const Option& option,
                const QRect& button) {
    QList<int> columns;
    for (const Option& other : question.options) {
        if (other.visible && !columns.contains(other.position.x()))
            columns.append(other.position.x());
    }
    std::sort(columns.begin(), columns.end());
    const auto c = columns.indexOf(option.position.x());
    const QRect inside = box->rect().adjusted(2, 2, -2, -2);
    if (question.kind == QuestionKind::Choice) {
        int apart = 0;
        for (const Option& other : question.options) {
            const int dy = std::abs(other.position.y() - option.position.y());
            if (other.visible && other.position.x() == option.position.x() && dy > 0)
                apart = apart == 0 ? dy : std::min(apart, dy);
        }
        apart = std::max(apart, button.height());
        const int right = c + 1 < columns.size() ? columns[c + 1] - 6 : inside.right();
        // Never less than the design's own button, which may reach into the box's edge.
        return QRect(button.left(), button.center().y() - apart / 2, right - button.left(), apart)
            .intersected(inside)
            .united(button);
    }
    const int half = button.width() / 2;
    const int width = columns.size() > 1 ? columns[1] - columns[0] : 2 * button.width();
    const int left =
        c > 0 ? (columns[c - 1] + columns[c]) / 2 + half : columns[c] + half - width / 2;
    const int right = c + 1 < columns.size() ? (columns[c] + columns[c + 1]) / 2 + half
                                             : columns[c] + half + width / 2;
    return QRect(left, inside.top(), right - left, inside.height()).intersected(inside);
}

void addTitle(QWidget* parent, const Page& page) {
    textAt(parent, page.title, page.titlePosition,
           stationFont(pointsToPixels(page.titlePointSize), true), true);
}

} // namespace

QFrame* TFrmEncuesta::createPage(const QString& name, const QSize& size) {
    // A page paints no background of its own: the gradient shows through its raised edge.
    QFrame* page = group(this, StationGroup::Kind::Page, name, QRect(QPoint(8, 8), size));
    page->hide();
    return page;
}

const QPixmap& TFrmEncuesta::facePicture(int number) {
    // Every scale page shows the same five faces: each picture is decoded once and shared.
    // Slot 0 stays empty for a face that has no picture.
    const bool known = number >= 1 && number < int(faces_.size());
    QPixmap& picture = faces_[known ? std::size_t(number) : 0];
    if (known && picture.isNull())
        picture = stationPicture(art::facePath(number));
    return picture;
}

bool TFrmEncuesta::createNextQuestionnairePage() {
    const QList<Page>& pages = model_.questionnaire().pages();
    if (pagesMade_ >= pages.size())
        return false;
    const Page& page = pages[pagesMade_++];
    const QHash<QString, QFrame**> members = {
        {QStringLiteral("P1"), &P1},      {QStringLiteral("P2"), &P2},
        {QStringLiteral("p7"), &p7},      {QStringLiteral("p9"), &p9},
        {QStringLiteral("p11"), &p11},    {QStringLiteral("p12"), &p12},
        {QStringLiteral("p14"), &p14},    {QStringLiteral("p15"), &p15},
        {QStringLiteral("p17"), &p17},    {QStringLiteral("p18"), &p18},
        {QStringLiteral("P19_1"), &P19_1}};
    QFrame* frame = createPage(page.name, {784, 535});
    // A screen reader names the page by its heading (the classification page by its first).
    frame->setAccessibleName(!page.title.isEmpty()       ? page.title
                             : !page.questions.isEmpty() ? page.questions.first().text
                                                         : QString());
    if (QFrame** member = members.value(page.name))
        *member = frame;
    switch (page.kind) {
    case PageKind::Information:
        fillInformationPage(frame, page);
        break;
    case PageKind::Classification:
        fillClassificationPage(frame, page);
        break;
    case PageKind::Scale:
        fillScalePage(frame, page);
        break;
    case PageKind::Service:
        fillServicePage(frame, page);
        break;
    case PageKind::Comments:
        fillCommentsPage(frame, page);
        break;
    }
    if (!RadioButton34)
        RadioButton34 = frame->findChild<QRadioButton*>(QStringLiteral("RadioButton34"));
    return true;
}

void TFrmEncuesta::fillInformationPage(QFrame* panelP1, const Page& page) {
    const QFont heading = stationFont(pointsToPixels(16), true);
    const QFont text = stationFont(kTextPixels);
    for (const Paragraph& paragraph : page.paragraphs) {
        const QPoint at(8, paragraph.top);
        switch (paragraph.kind) {
        case Paragraph::Heading:
            textAt(panelP1, paragraph.text, at, heading, true);
            break;
        case Paragraph::Bullet:
            // "•", a tab, the text: every line of the text starts at the tab.
            textAt(panelP1, QStringLiteral("•"), at, text);
            wrappedText(panelP1, paragraph.text, at + QPoint(kBulletIndent, 0),
                        kParagraphWidth - kBulletIndent, text);
            break;
        case Paragraph::Plain:
            wrappedText(panelP1, paragraph.text, at, kParagraphWidth, text);
            break;
        }
    }
}

void TFrmEncuesta::fillClassificationPage(QFrame* panelP2, const Page& page) {
    const QFont title = stationFont(pointsToPixels(16), true);
    const QFont caption = stationFont(kTextPixels);
    for (const Question& question : page.questions) {
        const QLabel* heading = textAt(panelP2, question.text, question.titlePosition, title, true);
        addSpeaker(
            panelP2, question,
            {heading->geometry().right() + 6, heading->geometry().center().y() - kSpeakerSize / 2});
        QFrame* box = group(panelP2, StationGroup::Kind::Question, question.boxName, question.box);
        box->setFont(caption);
        addRadioQuestion(box, question, [box](const Option& option, const QRadioButton& button) {
            const QSize hint = button.sizeHint();
            const int room = box->width() - option.position.x() - 4;
            return QRect(option.position, QSize(std::min(hint.width(), room), hint.height()));
        });
    }
}

void TFrmEncuesta::addScaleHeader(QFrame* panelScale, const Page& page) {
    const Scale& scale = model_.questionnaire().scale(*page.scale);
    const ScaleLayout& layout = page.layout;
    const QFont labelFont = stationFont(kLabelPixels);
    for (int c = 0; c < scale.columns.size(); ++c) {
        if (c < layout.labelX.size()) {
            auto* label = new QLabel(scale.columns[c].label, panelScale);
            label->setFont(labelFont);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setGeometry(layout.labelX[c], layout.labelsTop, layout.labelWidth[c],
                               layout.facesTop - layout.labelsTop);
        }
        face(panelScale, facePicture(scale.columns[c].face), {layout.faceX[c], layout.facesTop},
             scale.columns[c].label);
    }
}

void TFrmEncuesta::fillScalePage(QFrame* panelScale, const Page& page) {
    addTitle(panelScale, page);
    addScaleHeader(panelScale, page);
    const ScaleLayout& layout = page.layout;
    const QFont text = stationFont(kTextPixels);
    int top = layout.firstRowTop;
    // With Voz, the text gives its first pixels to the button that reads the question.
    const int textLeft = layout.textLeft + (reader_ ? kSpeakerRoom : 0);
    const int textWidth = layout.textWidth - (reader_ ? kSpeakerRoom : 0);
    for (const Question& question : page.questions) {
        QFrame* row = group(panelScale, StationGroup::Kind::Question, question.boxName, {});
        QLabel* label = wrappedText(row, question.text, {textLeft, 0}, textWidth, text);
        const int height = std::max(layout.minRowHeight, label->height() + layout.rowPadding);
        row->setGeometry(layout.rowLeft, top, layout.rowWidth, height);
        label->move(textLeft, (height - label->height()) / 2);
        addSpeaker(row, question, {layout.textLeft, (height - kSpeakerSize) / 2});
        addRadioQuestion(row, question, [height](const Option& option, const QRadioButton&) {
            return QRect(option.position.x(), (height - kButtonSize) / 2, kButtonSize, kButtonSize);
        });
        top += height + layout.rowGap;
    }
}

void TFrmEncuesta::fillServicePage(QFrame* panelService, const Page& page) {
    addTitle(panelService, page);
    const ScaleLayout& layout = page.layout;
    const QFont text = stationFont(kTextPixels);
    const QFont header = stationFont(kTextPixels, true);
    auto* instruction = new QLabel(page.instruction, panelService);
    instruction->setFont(text);
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instruction->setGeometry(page.instructionRect);

    const Scale& scale = model_.questionnaire().scale(*page.scale);
    for (int c = 0; c < scale.columns.size(); ++c)
        face(panelService, facePicture(scale.columns[c].face), {layout.faceX[c], layout.facesTop},
             scale.columns[c].label);

    QFrame* headerRow =
        panel(panelService, QString(),
              {layout.rowLeft, layout.headerRowTop, layout.rowWidth, layout.headerRowHeight});
    QLabel* service = textAt(headerRow, QStringLiteral("Servicio"), {layout.textLeft, 0}, header);
    service->move(layout.textLeft, (layout.headerRowHeight - service->height()) / 2);
    for (int c = 0; c < scale.columns.size(); ++c) {
        auto* caption = new QLabel(scale.columns[c].label, headerRow);
        caption->setFont(header);
        caption->setAlignment(Qt::AlignCenter);
        caption->setGeometry(layout.captionBoxX[c], 1, layout.captionBoxWidth,
                             layout.headerRowHeight - 2);
    }

    for (int i = 0; i < page.questions.size(); ++i) {
        const Question& question = page.questions[i];
        QFrame* row = group(panelService, StationGroup::Kind::Question, question.boxName,
                            {layout.rowLeft, layout.rowTops[i], layout.rowWidth, layout.rowHeight});
        const int textLeft = layout.textLeft + (reader_ ? kSpeakerRoom : 0);
        QLabel* caption = textAt(row, question.text, {textLeft, 0}, text);
        caption->move(textLeft, (layout.rowHeight - caption->height()) / 2);
        const int height = layout.rowHeight;
        addSpeaker(row, question, {layout.textLeft, (height - kSpeakerSize) / 2});
        addRadioQuestion(row, question, [height](const Option& option, const QRadioButton&) {
            return QRect(option.position.x(), (height - kButtonSize) / 2, kButtonSize, kButtonSize);
        });
    }
}

void TFrmEncuesta::fillCommentsPage(QFrame* panelComments, const Page& page) {
    addTitle(panelComments, page);
    const QFont prompt = stationFont(kTextPixels);
    ScreenKeyboard* keyboard = touch_ ? new ScreenKeyboard(panelComments) : nullptr;
    for (const Question& question : page.questions) {
        textAt(panelComments, question.text, question.titlePosition, prompt);
        auto* memo = new QPlainTextEdit(panelComments);
        memo->setObjectName(question.boxName);
        memo->setGeometry(question.box);
        memo->setFont(stationFont(kLabelPixels));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab moves on to the next control, as everywhere else on the window.
        memo->setTabChangesFocus(true);
        memo->setAccessibleName(question.text);
        if (keyboard)
            keyboard->attach(memo);
        if (question.boxName == QLatin1String("Memo1"))
            Memo1 = memo;
        else if (question.boxName == QLatin1String("Memo3"))
            Memo3 = memo;
    }
    // Memo2 is no part of the questionnaire: the save reads the concentrator file into it.
    Memo2 = new QPlainTextEdit(panelComments);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(21, 480, 185, 41);
    Memo2->hide();
}

void TFrmEncuesta::addSpeaker(QWidget* parent, const Question& question, const QPoint& at) {
    if (!reader_)
        return;
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("Voz") + question.key);
    button->setIcon(speakerIcon());
    button->setGeometry(QRect(at, QSize(kSpeakerSize, kSpeakerSize)));
    // The keyboard reads the focused question with F1; Tab stays from question to question.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(QStringLiteral("Escuchar: ") + spokenQuestion(question));
    const Question* asked = &question;
    connect(button, &QPushButton::clicked, this, [this, asked] { reader_->read(*asked); });
}

void TFrmEncuesta::addRadioQuestion(QFrame* box, const Question& question,
                                    const ButtonGeometry& geometry) {
    // One handler per question, shared by its options: it raises the question's answered flag.
    // The design names it after the question's lowest-numbered option (RadioButton448Click).
    const QString handler = question.handlerName();
    // A screen reader reads the options as a group named by the question.
    box->setAccessibleName(spokenQuestion(question));
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const Option& option : question.options) {
        auto* button = new StationOption(option.caption, box);
        button->setObjectName(option.buttonName);
        button->setProperty("onClick", handler);
        button->setGeometry(geometry(option, *button));
        if (touch_)
            button->setCell(touchCell(box, question, option, button->geometry()));
        // A screen reader reads the question with the option, never the option alone.
        button->setAccessibleName(spokenOption(question, option));
        // Tab stops once per question, on its first option (on its chosen one once there is
        // one); the arrow keys move between its options.
        if (!group->buttons().isEmpty())
            button->setFocusPolicy(Qt::ClickFocus);
        if (!option.visible)
            button->hide();
        group->addButton(button, option.place);
    }
    answered_.insert(question.key, false);
    questionBoxes_.insert(question.key, box);
    const QString key = question.key;
    connect(group, &QButtonGroup::idToggled, this, [this, key](int place, bool checked) {
        if (checked)
            optionSelected(key, place);
    });
}

} // namespace sondix::station
