/*
 * Lays out a grid of buttons on a page and types into whichever attached text box was last focused
 * or pressed. The event filter set by attach() sees that event and calls serve(), which remembers
 * the box, then places and shows the keyboard. Each typing key ends in type(), which edits the
 * remembered box, while the shift state lives both in a flag and in the letters' labels.
 */
#include "sondix/station/screen_keyboard.h"

#include "sondix/station/station_fonts.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace sondix::station {

namespace {

// Keys of 52 x 30 pixels, 4 apart: 54 x 54 and more on a 1920 x 1080 screen.
constexpr int kKey = 52;
constexpr int kKeyHeight = 30;
constexpr int kGap = 4;
constexpr int kColumns = 13;
constexpr int kRows = 5;
// Each column brings its own gap and one more closes the far edge: 13 * 56 + 4 = 732 wide, and
// likewise 5 * 34 + 4 = 174 high.
constexpr int kWidth = kColumns * (kKey + kGap) + kGap;
constexpr int kHeight = kRows * (kKeyHeight + kGap) + kGap;

// The keys that type themselves, row by row; the others are named below.
const char* const kRowsOfLetters[] = {"1234567890¿¡", "qwertyuiopáé", "asdfghjklñíó",
                                      "zxcvbnm,.úü"};

// The first four of these are more than labels, since type() and the shift key's connection go by
// them; type() compares the text it receives with kErase, kSpace and kNewLine before treating it
// as characters to insert.
const QString kErase = QStringLiteral("Borrar");
const QString kShift = QStringLiteral("Mayús");
const QString kSpace = QStringLiteral("Espacio");
const QString kNewLine = QStringLiteral("Nueva línea");
const QString kHide = QStringLiteral("Ocultar");

} // namespace

ScreenKeyboard::ScreenKeyboard(QWidget* page) : QFrame(page) {
    setObjectName(QStringLiteral("TecladoEnPantalla"));
    setAccessibleName(QStringLiteral("Teclado en pantalla"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    resize(kWidth, kHeight);
    const QFont font = stationFont(pointsToPixels(12), true);
    // A wide key also covers the gaps between the columns it spans: the space key, span 8, is 8 *
    // 52 + 7 * 4 = 444 pixels.
    const auto key = [this, &font](const QString& text, int row, int column, int span = 1) {
        auto* button = new QPushButton(text, this);
        button->setFont(font);
        // A click must not take the focus from the text box, or its caret would be lost while
        // typing.
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(kGap + column * (kKey + kGap), kGap + row * (kKeyHeight + kGap),
                            span * kKey + (span - 1) * kGap, kKeyHeight);
        return button;
    };
    for (int row = 0; row < 4; ++row) {
        // Decoded before indexing, because an accented letter takes more than one byte in UTF-8.
        const QString letters = QString::fromUtf8(kRowsOfLetters[row]);
        const int first = row == 3 ? 1 : 0; // Mayús opens the last row of letters
        for (int i = 0; i < letters.size(); ++i) {
            QPushButton* button = key(letters.mid(i, 1), row, first + i);
            // Only letters are relabelled by setShift(); digits and punctuation keep their text.
            if (letters[i].isLetter())
                letters_.append(button);
            connect(button, &QPushButton::clicked, this, [this, button] { type(button->text()); });
        }
    }
    connect(key(kErase, 0, 12), &QPushButton::clicked, this, [this] { type(kErase); });
    connect(key(QStringLiteral("?"), 1, 12), &QPushButton::clicked, this,
            [this] { type(QStringLiteral("?")); });
    connect(key(QStringLiteral("!"), 2, 12), &QPushButton::clicked, this,
            [this] { type(QStringLiteral("!")); });
    connect(key(kShift, 3, 0), &QPushButton::clicked, this, [this] { setShift(!shift_); });
    connect(key(QStringLiteral("-"), 3, 12), &QPushButton::clicked, this,
            [this] { type(QStringLiteral("-")); });
    connect(key(kSpace, 4, 0, 8), &QPushButton::clicked, this, [this] { type(kSpace); });
    connect(key(kNewLine, 4, 8, 3), &QPushButton::clicked, this, [this] { type(kNewLine); });
    connect(key(kHide, 4, 11, 2), &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void ScreenKeyboard::attach(QPlainTextEdit* box) {
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this); // where the box's taps arrive
}

void ScreenKeyboard::serve(QPlainTextEdit* box) {
    box_ = box;
    // Below the box when it fits there, else above it.
    const QWidget* page = parentWidget();
    const QRect area = box->geometry();
    const int x = (page->width() - width()) / 2;
    const int below = area.bottom() + 6;
    // For a page 600 high, a box whose bottom is 400 gives 406 + 174 = 580, so the keyboard goes
    // below; at 430 it would reach 610 and goes above. The box's geometry is relative to its own
    // parent, so this holds for a box placed directly on the page.
    move(x, below + height() <= page->height() ? below : area.top() - 6 - height());
    raise();
    show();
}

bool ScreenKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // A press counts as well as a focus change: after the keyboard is hidden the box may still
    // have the focus, and tapping it again sends no FocusIn.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        QObject* box = watched;
        if (!qobject_cast<QPlainTextEdit*>(box))
            box = watched->parent(); // the viewport's box
        if (auto* comment = qobject_cast<QPlainTextEdit*>(box))
            serve(comment);
    }
    return QFrame::eventFilter(watched, event);
}

void ScreenKeyboard::type(const QString& key) {
    if (!box_)
        return;
    if (key == kErase) {
        // textCursor() returns a copy, so the moved cursor has to be set back. With a selection,
        // deletePreviousChar() removes the selection instead of one character.
        QTextCursor cursor = box_->textCursor();
        cursor.deletePreviousChar();
        box_->setTextCursor(cursor);
    } else if (key == kSpace) {
        box_->insertPlainText(QStringLiteral(" "));
    } else if (key == kNewLine) {
        box_->insertPlainText(QStringLiteral("\n"));
    } else {
        box_->insertPlainText(shift_ ? key.toUpper() : key);
        // Any inserted key ends the shift, a digit included; erase, space and new line leave it
        // on.
        setShift(false); // one capital, as a phone's keyboard gives
    }
    box_->ensureCursorVisible();
}

void ScreenKeyboard::setShift(bool on) {
    shift_ = on;
    for (QPushButton* letter : letters_)
        letter->setText(on ? letter->text().toUpper() : letter->text().toLower());
}

} // namespace sondix::station
