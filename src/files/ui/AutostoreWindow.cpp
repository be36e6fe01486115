/*
 * Builds the "AutoStore" child window and ties it to the autostore functions and to the shared
 * state G.autostore. The window itself only emits signals. OpenWindow connects each signal to a
 * free handler such as Check1_Click or Text1_Commit, which changes G.autostore or calls autostore,
 * then pushes the result back through the window's setters. The one open window is tracked in
 * current, which becomes null once the window, deleted on close, is gone. InstallHooks lets a
 * finished or failed store open a closed window, while a new next-store time only updates a window
 * that is already open.
 */
#include "AutostoreWindow.h"

#include "files/Autostore.h"
#include "platform/UserToggle.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "files/SaveMeasurement.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/ValueInUse.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// A QPointer clears itself when the window is deleted on close, so null here means closed, and
// autost() then returns nullptr.
QPointer<AutostoreWindow> current;

// A label of paths: it asks for the width of its longest line, and where the
// window cannot give it that, each line keeps its start and its end (the
// file's name and number) and loses its middle. text() stays whole.
class PathLabel : public QLabel {
public:
    // Plain text, so a path is never taken as markup.
    explicit PathLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    QSize minimumSizeHint() const override
    {
        QSize s = QLabel::minimumSizeHint();
        // Caps the minimum width at about 24 average characters, so a long path cannot force the
        // window wide; with an average width of 7 pixels the minimum is at most 168 pixels, and
        // paintEvent elides the rest.
        s.setWidth(std::min(s.width(), fontMetrics().averageCharWidth() * 24));
        return s;
    }

protected:
    // Each line is elided on its own to the contents width and drawn with the label's alignment
    // and palette; only the painting changes, so text() and the tooltip keep the whole path.
    void paintEvent(QPaintEvent*) override
    {
        const QRect room = contentsRect();
        QStringList lines = text().split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = fontMetrics().elidedText(line, Qt::ElideMiddle, room.width());
        QPainter p(this);
        style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), lines.join(QLatin1Char('\n')),
                              foregroundRole());
    }
};

// Only spaces at the end are removed; leading spaces and other trailing whitespace stay.
QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// A caption other than Start or Pause leaves the button's text as it is.
void SetCaption(QPushButton* b, autostore::ButtonCaption c)
{
    if (c == autostore::ButtonCaption::Start)
        b->setText(QStringLiteral("Start"));
    else if (c == autostore::ButtonCaption::Pause)
        b->setText(QStringLiteral("Pause"));
}

void Check1_Click(AutostoreWindow*, bool on)
{
    // Stored as 1 or 0; Form_Load treats only the value 1 as checked.
    G.autostore.autostorePrint = on ? 1 : 0;
}

void Command1_Click(AutostoreWindow* w)
{
    // While the buttons are held, the click does nothing, not even opening the dialog.
    if (autostore::ButtonsHeld())
        return;
    FileDialogSpec spec;
    spec.title = QStringLiteral("Save Data");
    spec.filter = QStringLiteral("Measurement (*.mes)");
    spec.defaultSuffix = QStringLiteral("MES");
    spec.initialPath = RightTrimmed(G.autostore.autostoreBaseName);
    spec.mustExist = false;
    const auto chosen = dialogs().saveFile(spec);
    // Cancelling leaves both the stored base name and the label unchanged.
    if (!chosen)
        return;
    // When no base name comes from the chosen path, the stored name stays, but the label below is
    // still rewritten from it.
    if (const auto base = autostore::BaseNameFromChosen(*chosen)) {
        // A name refused now, not by every store of the series.
        const QString problem = autostore::NumberedNameProblem(*base);
        // On refusal the stored base name is left as it was and the label is not touched; the
        // message parts are separated by carriage returns.
        if (!problem.isEmpty()) {
            const QChar CR(13);
            dialogs().message(QStringLiteral("Auto Save"),
                              QStringLiteral("Bad Filename") + CR + CR + *chosen + CR + CR +
                                  QStringLiteral("The numbered files of this name cannot be created: ") + problem);
            return;
        }
        G.autostore.autostoreBaseName = *base;
    }
    w->setFileText(autostore::ChosenLabel(G.autostore.autostoreBaseName));
}

void Command2_Click(AutostoreWindow* w)
{
    // The caption returned by StartOrPause replaces the Start button's text.
    w->setStartCaption(autostore::StartOrPause());
}

void Command4_Click(AutostoreWindow* w)
{
    w->setStartCaption(autostore::Stop());
}

void Command3_Click(AutostoreWindow* w)
{
    // The window closes only when autostore::Exit() agrees; otherwise it stays open.
    if (autostore::Exit())
        CloseChildWindow(w);
}

void Text1_Commit(AutostoreWindow* w, const QString& text)
{
    // The current interval is passed as the fallback, and the box is then rewritten from the
    // stored value, so after a commit the box shows what was stored rather than what was typed.
    G.autostore.autostoreInterval = autostore::IntervalFromText(text, G.autostore.autostoreInterval);
    w->setIntervalText(autostore::IntervalText(G.autostore.autostoreInterval));
}

void Form_Load(AutostoreWindow* w)
{
    // Fills every control from G.autostore and the last failure before the window is adopted and
    // shown.
    w->setIntervalText(autostore::IntervalText(G.autostore.autostoreInterval));
    w->setPrintAfterStore(G.autostore.autostorePrint == 1);
    w->setFileText(RightTrimmed(G.autostore.autostoreBaseName));
    w->setFailureText(AutostoreFailure());
}

// byStore: opened by a store while it was closed; the running number then
// carries on instead of starting again at 0.
AutostoreWindow* OpenWindow(bool byStore)
{
    // An open window is only raised, with no reload and no new connections.
    if (!current) {
        // Only an opening by the user calls autostore::Open(); an opening by a store skips it.
        if (!byStore)
            autostore::Open();
        auto* w = new AutostoreWindow;
        Form_Load(w);
        current = w;
        AdoptChildWindow(w);
        // Each lambda uses w as its context object, so its connection ends when the window is
        // deleted.
        QObject::connect(w, &AutostoreWindow::printAfterStoreToggled, w, [w](bool on) { Check1_Click(w, on); });
        QObject::connect(w, &AutostoreWindow::chooseFileClicked, w, [w] { Command1_Click(w); });
        QObject::connect(w, &AutostoreWindow::startClicked, w, [w] { Command2_Click(w); });
        QObject::connect(w, &AutostoreWindow::exitClicked, w, [w] { Command3_Click(w); });
        QObject::connect(w, &AutostoreWindow::stopClicked, w, [w] { Command4_Click(w); });
        QObject::connect(w, &AutostoreWindow::intervalEntered, w,
                         [w](const QString& text) { Text1_Commit(w, text); });
    }
    RaiseChildWindow(current);
    return current;
}

void InstallHooks()
{
    // Called on every ShowAutostoreWindow; each call assigns the same three hooks again, replacing
    // the previous handlers instead of adding more.
    Hooks().autostoreFileStored = [](const QString& path) {
        AutostoreWindow* w = current ? current.data() : OpenWindow(true);
        w->showStoredFile(path);
    };
    Hooks().autostoreStoreFailed = [](const QString& line) {
        AutostoreWindow* w = current ? current.data() : OpenWindow(true);
        // seriesStopped is true when autostoreOn is 0, and then a "Pause" caption goes back to
        // "Start".
        w->showStoreFailed(line, G.autostore.autostoreOn == 0);
    };
    Hooks().autostoreNextChanged = [](const QDateTime& next) {
        // Unlike the other two hooks, this one never opens the window.
        if (current)
            current->setNextStoreText(autostore::LongTimeText(next));
    };
}

}  // namespace

AutostoreWindow::AutostoreWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("autost"));
    setWindowTitle(QStringLiteral("AutoStore"));
    setAttribute(Qt::WA_DeleteOnClose);

    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::StyledPanel);
    fileButton_ = new QPushButton(QStringLiteral("Select &Filename"), frame_);
    fileButton_->setToolTip(QStringLiteral("Select the filename for the storage"));
    fileLabel_ = new PathLabel(frame_);
    fileLabel_->setText(QStringLiteral("Filename"));
    intervalCaption_ = new QLabel(QStringLiteral("Store every"), frame_);
    // The "10" is replaced by the stored interval in Form_Load.
    intervalBox_ = new QLineEdit(QStringLiteral("10"), frame_);
    intervalBox_->setToolTip(QStringLiteral("Set the waittime between to saved signals"));
    secondsLabel_ = new QLabel(QStringLiteral("seconds"), frame_);
    intervalCaption_->setBuddy(intervalBox_);  // the box is heard by its caption
    printAfterStoreBox_ = new QCheckBox(QStringLiteral("Print after storage"), frame_);
    printAfterStoreBox_->setToolTip(
        QStringLiteral("Set this function to the on position to print teh measurement after storage"));
    nextCaption_ = new QLabel(QStringLiteral("Next storage:"), frame_);
    nextLabel_ = new QLabel(frame_);
    // Hidden or shown by setFailureText, which Form_Load calls before the window appears.
    failureLabel_ = new PathLabel(frame_);
    failureLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    startButton_ = new QPushButton(QStringLiteral("&Start"), this);
    startButton_->setToolTip(QStringLiteral("Start the autostore function"));
    stopButton_ = new QPushButton(QStringLiteral("S&top"), this);
    stopButton_->setToolTip(QStringLiteral("Stop the autostore function"));
    exitButton_ = new QPushButton(QStringLiteral("E&xit"), this);

    // The documented control names, by which a trace or a test finds them.
    const std::pair<QWidget*, const char*> names[] = {
        {frame_, "Frame1"},          {fileButton_, "Command1"},  {fileLabel_, "Label1"},
        {intervalCaption_, "Label3"}, {intervalBox_, "Text1"},    {secondsLabel_, "Label2"},
        {printAfterStoreBox_, "Check1"}, {nextCaption_, "Label5"}, {nextLabel_, "Label4"},
        {failureLabel_, "Label6"},   {startButton_, "Command2"}, {stopButton_, "Command4"},
        {exitButton_, "Command3"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    auto* grid = new QGridLayout(frame_);
    grid->addWidget(fileButton_, 0, 0);
    // Spans one row and three columns, so the path has the width beside the button.
    grid->addWidget(fileLabel_, 0, 1, 1, 3);
    grid->addWidget(intervalCaption_, 1, 0);
    grid->addWidget(intervalBox_, 1, 1);
    grid->addWidget(secondsLabel_, 1, 2);
    grid->addWidget(printAfterStoreBox_, 2, 0, 1, 3);
    grid->addWidget(nextCaption_, 3, 0);
    grid->addWidget(nextLabel_, 3, 1, 1, 3);
    // The failure line spans all four columns below the rest of the frame.
    grid->addWidget(failureLabel_, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(exitButton_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame_);
    outer->addLayout(buttons);

    connect(printAfterStoreBox_, &QCheckBox::toggled, this, &AutostoreWindow::printAfterStoreToggled);
    connect(fileButton_, &QPushButton::clicked, this, &AutostoreWindow::chooseFileClicked);
    connect(startButton_, &QPushButton::clicked, this, &AutostoreWindow::startClicked);
    connect(exitButton_, &QPushButton::clicked, this, &AutostoreWindow::exitClicked);
    connect(stopButton_, &QPushButton::clicked, this, &AutostoreWindow::stopClicked);
    // Enter is caught by eventFilter and leaving the box by TakeWhenLeft; both emit
    // intervalEntered, while pasted and typed characters are filtered as unsigned numbers.
    intervalBox_->installEventFilter(this);
    FilterNumericPaste(intervalBox_, NumberKind::Unsigned);
    TakeWhenLeft(intervalBox_, this, [this] { emit intervalEntered(intervalBox_->text()); });
}

void AutostoreWindow::showStoredFile(const QString& path)
{
    // A successful store hides any failure line still shown.
    failureLabel_->hide();
    setFileText(path.trimmed());
}

// The label keeps the last file that was stored; the failure stands beside it
// until a store works again.
void AutostoreWindow::showStoreFailed(const QString& line, bool seriesStopped)
{
    failureLabel_->setText(line);
    failureLabel_->setToolTip(line);
    failureLabel_->show();
    // Only the exact caption "Pause" is turned back, so a button already showing Start is left
    // alone.
    if (seriesStopped && startButton_->text() == QLatin1String("Pause"))
        SetCaption(startButton_, autostore::ButtonCaption::Start);
    fitLines();
}

void AutostoreWindow::setFailureText(const QString& line)
{
    failureLabel_->setText(line);
    failureLabel_->setToolTip(line);
    // An empty line hides the label, so no blank row is shown.
    failureLabel_->setVisible(!line.isEmpty());
    fitLines();
}

void AutostoreWindow::setPrintAfterStore(bool on)
{
    SetQuietly(printAfterStoreBox_, on);
}

void AutostoreWindow::setNextStoreText(const QString& text)
{
    nextLabel_->setText(text);
}

void AutostoreWindow::setFileText(const QString& text)
{
    fileLabel_->setText(text);
    fileLabel_->setToolTip(text);
    fitLines();
}

// A line that arrives while the window is open gets its room: the window
// grows to what its layout asks, as far as the main window's area reaches,
// and stays inside that area.
void AutostoreWindow::fitLines()
{
    if (!isVisible())
        return;  // a window about to open is sized from its layout
    // Activating the layout first makes sizeHint account for the text just set.
    layout()->activate();
    QWidget* frame = ChildFrame(this);
    // border is the sub-window's frame around this widget; for example, a frame of 420x300 around
    // a widget of 400x270 gives 20x30.
    const QSize border = frame->size() - size();
    // The window never shrinks here: the hint is expanded to the current size, the border is
    // added, and the frame's minimum is kept.
    QSize want = (sizeHint().expandedTo(size()) + border).expandedTo(frame->minimumSize());
    QPoint at = frame->pos();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->parentWidget()) {
        const QSize area = sub->parentWidget()->size();
        // Inside an MDI area the size is capped at the area but not below the current frame size,
        // itself capped at the area. For example, an area of 600x400, a wanted size of 700x350 and
        // a frame of 500x300 give 600x350.
        want = want.boundedTo(area).expandedTo(frame->size().boundedTo(area));
        // The position is clamped so the right and bottom edges stay inside the area; a width of
        // 600 in a 600-wide area gives x = 0.
        at.setX(std::max(0, std::min(at.x(), area.width() - want.width())));
        at.setY(std::max(0, std::min(at.y(), area.height() - want.height())));
    }
    // Moves and resizes only when the size changes, so a frame already of the wanted size is not
    // moved even if the clamp differs.
    if (want != frame->size()) {
        frame->move(at);
        frame->resize(want);
    }
}

void AutostoreWindow::setIntervalText(const QString& text)
{
    intervalBox_->setText(text);
}

void AutostoreWindow::setStartCaption(autostore::ButtonCaption caption)
{
    SetCaption(startButton_, caption);
}

bool AutostoreWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == intervalBox_) {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            // Return and Enter commit the text and are consumed; every other key press is kept or
            // discarded as the numeric key filter decides.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit intervalEntered(intervalBox_->text());
                return true;
            }
            return FilterNumericKeyPress(intervalBox_, *key, NumberKind::Unsigned);
        }
    }
    // Other events, and events for other watched objects, go to the base handler.
    return QWidget::eventFilter(watched, e);
}

AutostoreWindow* autost()
{
    return current;
}

void ShowAutostoreWindow()
{
    // The hooks are installed before opening, so a store that follows finds them set.
    InstallHooks();
    OpenWindow(false);
}
