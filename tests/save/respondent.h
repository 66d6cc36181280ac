#pragma once
// One respondent at a survey window: real clicks on the radio buttons and the next control,
// real key presses in the comment boxes. Free of GoogleTest, so that the station helper
// program can use it too.
#include "sondix/station/frm_encuesta.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace sondix::test {

// Every page panel of the window, in the order of the walk.
const QStringList& stationPages();

class Respondent {
public:
    // The option place to click for a question (1-based, in its designed order).
    using Choice = std::function<int(const survey::Question&)>;

    explicit Respondent(station::TFrmEncuesta& window) : window_(window) {}

    // The one visible page, or "" when not exactly one page is visible.
    QString visiblePage() const;
    // Clicks the next control.
    void next();
    // Clicks the option in that place; false when the question or its button is missing.
    bool answer(const QString& key, int place);
    // Presses the keys of the text in a comment box ("Memo1", "Memo3"); '\n' is Return.
    bool type(const QString& memo, const QString& text);
    // From the title page, answers every page by the choice (the first option when none is
    // given) and leaves it, until the comments page is shown. Returns what went wrong, or "".
    QString walkToComments(const Choice& choice = {});

private:
    station::TFrmEncuesta& window_;
};

} // namespace sondix::test
