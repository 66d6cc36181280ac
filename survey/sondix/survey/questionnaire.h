#pragma once
// The fixed questionnaire: pages, questions, options, the two scales and every layout figure
// the window needs to draw them. Plain data; no widget dependency. The content itself lives in
// questionnaire_content.cpp, written as tables that can be read against the paper form.
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace sondix::survey {

enum class PageKind { Information, Classification, Scale, Service, Comments };
enum class QuestionKind { Choice, Scale, Service, Comment };
enum class ScaleKind { Agreement, Service };

struct Option {
    QString caption;    // the text beside the button on P2; empty on scale and service pages
    bool visible;       // false only for the shift option "TERCERO"
    int place;          // 1-based place in the designed order
    int value;          // the stored answer value
    QString buttonName; // objectName of its radio button, "RadioButton34"
    // P2: top left of the option line within its group box ("TERCERO" has no line: (0, 0)).
    // Scale and service pages: x of the button within the row panel, y 0 (the window centres
    // the button vertically in the row).
    QPoint position;
};

struct ScaleColumn {
    QString label; // header label
    int face;      // 1..5, the face picture above the column
    int value;     // answer value of an option in this column
};

struct Scale {
    ScaleKind kind;
    QList<ScaleColumn> columns; // left to right
};

struct Question {
    QString key; // column name, "Planta", "P14", "C3", "Comentarios"
    QuestionKind kind;
    QString text;          // printed text: "1. Me siento ..." / group title / prompt
    QList<Option> options; // designed order; empty for comment questions
    // Layout: P2 - title position and group box rectangle; comments page - prompt position and
    // the memo's rectangle. Scale and service rows are placed by the page's ScaleLayout.
    QPoint titlePosition;
    QRect box;
    QString boxName; // objectName of the row panel, group box or memo ("Panel12", "Memo1")
    QString handlerName() const; // lowest-numbered option + "Click": "RadioButton448Click"
};

// A block of the information page. A bullet paragraph's text is the text alone: the window
// draws "•", a TAB and the text.
struct Paragraph {
    enum Kind { Heading, Bullet, Plain } kind;
    int top;
    QString text;
    int left = 8;
    int width = 665; // wrap width of bullet and plain paragraphs
};

// Where a scale page puts its header and rows.
struct ScaleLayout {
    int labelsTop = 0;
    int facesTop = 0;
    QList<int> labelX; // header label boxes, left to right
    QList<int> labelWidth;
    QList<int> faceX;
    QList<int> buttonX; // option buttons, columns left to right
    // Rows: one panel per question, stacked from firstRowTop, rowGap apart, each as tall as its
    // text wrapped within textWidth needs (at least minRowHeight). The service page's rows have
    // fixed tops (rowTops) and rowHeight.
    int firstRowTop = 0;
    int rowLeft = 0;
    int rowWidth = 770;
    int rowGap = 0;
    int textLeft = 6;
    int textWidth = 0;
    int minRowHeight = 21;
    int rowPadding = 4; // added to the wrapped text's height, then at least minRowHeight
    QList<int> rowTops; // service page only
    int rowHeight = 0;  // service page only
    // Service page only.
    int headerRowTop = 0;
    int headerRowHeight = 0;
    QList<int> captionBoxX; // "Adecuado", "Inadecuado", "No aplica" boxes
    int captionBoxWidth = 0;
};

struct Page {
    QString name; // panel name: "P1", "P2", "p7" ... "P19_1"
    PageKind kind;
    QString title;
    QPoint titlePosition;
    int titlePointSize = 16;
    QString instruction;   // p15 only
    QRect instructionRect; // p15 only
    std::optional<ScaleKind> scale;
    ScaleLayout layout;          // scale and service pages
    QList<Question> questions;   // screen order (P2: table order)
    QList<Paragraph> paragraphs; // information page only
};

class Questionnaire {
public:
    static const Questionnaire& instance();

    const QList<Page>& pages() const { return pages_; }
    const Page* page(const QString& name) const;
    const QStringList& keys() const { return keys_; }   // the columns after Id, in order
    const Question* question(const QString& key) const; // nullptr for P59..P82, C11..C27
    const Page* pageOf(const QString& key) const;       // nullptr for keys without a question
    const Scale& scale(ScaleKind kind) const;
    int radioQuestionCount() const; // 72
    // Every radio question in the order of the pages (P2's four, P1..P46, C1..C10, P47..P58).
    const QList<const Question*>& radioQuestions() const { return radio_; }
    // The question whose option carries this button name ("RadioButton34"), or nullptr.
    const Question* questionOfButton(const QString& buttonName) const;

private:
    Questionnaire();
    QList<Page> pages_;
    QStringList keys_;
    QList<const Question*> radio_;
    QHash<QString, const Page*> pageByName_;
    QHash<QString, const Question*> questionByKey_;
    QHash<QString, const Page*> pageByKey_;
    QHash<QString, const Question*> questionByButton_;
    Scale agreement_;
    Scale service_;
};

} // namespace sondix::survey
