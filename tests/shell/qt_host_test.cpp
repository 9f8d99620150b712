// The Qt host's dialogs answered and cancelled, its clipboard, the programs and pictures it
// starts, the break question, and the chart canvas.

#include "charts/chart_drawing.h"
#include "shell/qt_canvas.h"
#include "shell/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa::shell {
namespace {

using Answer = std::function<std::string(QWidget*)>;

// Answers the next modal dialog once it shows; the answer tells what it saw.
class ModalAnswer {
public:
    // Polls every 5 ms. The modal call runs its own event loop, so the answer runs inside that
    // loop. The timer stops at the first modal widget, so each ModalAnswer answers only one
    // dialog.
    explicit ModalAnswer(Answer answer) : answer_(std::move(answer)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer_.stop();
                // If no modal widget ever shows, seen_ keeps "no dialog" and the test's comparison
                // fails.
                seen_ = answer_(modal);
            }
        });
        timer_.start();
    }
    const std::string& seen() const { return seen_; }

private:
    Answer answer_;
    QTimer timer_;
    std::string seen_ = "no dialog";
};

std::string u8(const QString& text) {
    return text.toStdString();
}

// An empty result reads as "cancel", so every case compares one plain string.
std::string shown(const std::optional<std::u16string>& text) {
    return text ? u8(QString::fromStdU16String(*text)) : "cancel";
}

std::string shown(const std::optional<int>& index) {
    return index ? std::to_string(*index) : "cancel";
}

// Reports the box's window title as what it saw. A widget that is not a message box is reported
// and left unanswered.
Answer clickMessageButton(QMessageBox::StandardButton which) {
    return [which](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return std::string("not a message box");
        box->button(which)->click();
        return u8(box->windowTitle());
    };
}

// Tells which row is selected, -1 for none, and answers with OK or Cancel.
Answer acceptList(bool accept) {
    // Reports "no list" without a list widget, "-1" when no item is selected, and otherwise the
    // current row, before accepting or rejecting.
    return [accept](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>();
        const std::string row = !list ? "no list"
                                : list->selectedItems().isEmpty()
                                    ? "-1"
                                    : std::to_string(list->currentRow());
        // The modal widget is taken to be a QDialog.
        accept ? static_cast<QDialog*>(modal)->accept() : static_cast<QDialog*>(modal)->reject();
        return row;
    };
}

TEST(QtHost, DialogsAnsweredAndCancelled) {
    const std::vector<std::u16string> items{u"one", u"two", u"three"};
    // Each case pairs an answer given in the dialog with the host call that opens it, then checks
    // what the answer saw and what the call returned.
    const struct {
        const char* name;
        Answer answer;
        std::function<std::string(QtHost&)> call;
        std::string seen;
        std::string result;
    } cases[] = {
        {"message", clickMessageButton(QMessageBox::Ok),
         [](QtHost& host) {
             host.showMessage(platform::MessageKind::Warning, u"Careful");
             return "done";
         },
         "Tovi", "done"},
        {"yes", clickMessageButton(QMessageBox::Yes),
         [](QtHost& host) { return host.askYesNo(u"Sure?") ? "yes" : "no"; }, "Tovi", "yes"},
        {"no", clickMessageButton(QMessageBox::No),
         [](QtHost& host) { return host.askYesNo(u"Sure?") ? "yes" : "no"; }, "Tovi", "no"},
        {"warning alert", clickMessageButton(QMessageBox::Yes),
         [](QtHost& host) {
             // A warning alert's Yes makes the call true; a stop alert's Ok and an information
             // alert's Cancel both make it false.
             return host.showAlert(platform::AlertStyle::Warning, u"Stock", u"Low") ? "yes" : "no";
         },
         "Stock", "yes"},
        {"information alert cancelled", clickMessageButton(QMessageBox::Cancel),
         [](QtHost& host) {
             return host.showAlert(platform::AlertStyle::Information, u"Note", u"Hi") ? "ok"
                                                                                      : "cancel";
         },
         "Note", "cancel"},
        {"stop alert", clickMessageButton(QMessageBox::Ok),
         [](QtHost& host) {
             return host.showAlert(platform::AlertStyle::Stop, u"Halt", u"No") ? "yes" : "no";
         },
         "Halt", "no"},
        {"text",
         [](QWidget* modal) {
             auto* dialog = qobject_cast<QInputDialog*>(modal);
             const std::string seen = u8(dialog->windowTitle()) + ":" + u8(dialog->textValue());
             dialog->setTextValue(QStringLiteral("typed"));
             dialog->accept();
             return seen;
         },
         [](QtHost& host) { return shown(host.askText(u"Name", u"first")); }, "Name:first",
         "typed"},
        {"text cancelled",
         [](QWidget* modal) {
             static_cast<QDialog*>(modal)->reject();
             return std::string("rejected");
         },
         [](QtHost& host) { return shown(host.askText(u"Name", u"first")); }, "rejected", "cancel"},
        {"password",
         [](QWidget* modal) {
             // The seen text joins the field's maximum length to whether it hides what is typed.
             auto* field = modal->findChild<QLineEdit*>();
             const std::string seen =
                 std::to_string(field->maxLength()) +
                 (field->echoMode() == QLineEdit::Password ? " hidden" : " shown");
             field->setText(QStringLiteral("secret"));
             static_cast<QDialog*>(modal)->accept();
             return seen;
         },
         [](QtHost& host) { return shown(host.askPassword(u"Password", u"Enter it")); },
         std::to_string(model::kMaxPasswordLength) + " hidden", "secret"},
        {"list preselected", acceptList(true),
         [&items](QtHost& host) { return shown(host.chooseFromList(u"Pick", items, 2)); }, "2",
         "2"},
        {"list cancelled", acceptList(false),
         [&items](QtHost& host) { return shown(host.chooseFromList(u"Pick", items, 1)); }, "1",
         "cancel"},
        {"items without a choice", acceptList(true),
         [&items](QtHost& host) { return shown(host.chooseItem(u"Pick", items)); }, "-1", "cancel"},
        {"file filter",
         [](QWidget* modal) {
             auto* dialog = qobject_cast<QFileDialog*>(modal);
             const std::string seen = u8(dialog->nameFilters().join(QStringLiteral(";;")));
             dialog->reject();
             return seen;
         },
         [](QtHost& host) {
             // The filter is label|pattern pairs. Each label's own parenthesis is replaced by its
             // patterns joined by spaces, with *.* becoming *: "Forms (*.tvf)" with "*.tvf;*.xls"
             // gives "Forms (*.tvf *.xls)", and "All files" with "*.*" gives "All files (*)".
             return shown(
                 host.chooseFile(u"Open", u"Forms (*.tvf)|*.tvf;*.xls|All files|*.*", u"/tmp"));
         },
         "Forms (*.tvf *.xls);;All files (*)", "cancel"},
    };
    // One host serves every case, and after each case it must report no dialog open.
    QtHost host;
    for (const auto& c : cases) {
        // Built before the call, so its timer is already running when the call blocks inside the
        // dialog.
        const ModalAnswer answer(c.answer);
        const std::string result = c.call(host);
        EXPECT_EQ(answer.seen(), c.seen) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_FALSE(host.dialogOpen()) << c.name;
    }
}

TEST(QtHost, ClipboardKeepsTheBlockAndRendersTheTextOnlyWhenRead) {
    QtHost host;
    int rendered = 0;
    // The block includes a zero byte and 255, so it has to survive as raw bytes.
    const std::vector<std::uint8_t> block{1, 2, 0, 255};
    const std::uint64_t before = host.clipboardSerial();
    ASSERT_TRUE(host.putClipboard(block, [&rendered] {
        ++rendered;
        return std::u16string(u"1\t2");
    }));
    EXPECT_GT(host.clipboardSerial(), before);
    EXPECT_EQ(host.clipboardBlock(), block);
    // The text callback has not run yet. Two reads later it has run once, so the rendered text is
    // kept after the first read.
    EXPECT_EQ(rendered, 0);
    EXPECT_EQ(host.clipboardText(), u"1\t2");
    EXPECT_EQ(host.clipboardText(), u"1\t2");
    EXPECT_EQ(rendered, 1);
}

TEST(QtHost, ForeignTextAdvancesTheSerialAndReplacesTheBlock) {
    QtHost host;
    ASSERT_TRUE(host.putClipboard({7}, [] { return std::u16string(u"7"); }));
    const std::uint64_t before = host.clipboardSerial();
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    // Lets the host see the clipboard change made by another owner. That change advances the
    // serial and drops the block.
    QCoreApplication::processEvents();
    EXPECT_GT(host.clipboardSerial(), before);
    EXPECT_EQ(host.clipboardBlock(), std::nullopt);
    EXPECT_EQ(host.clipboardText(), u"from elsewhere");
}

// Writes the text into the file, with the owner's execute bit when asked.
void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QFile file(path);
    // An ASSERT here returns only from writeFile, so the calling test goes on with whatever file
    // exists.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The owner's execute bit is added to the permissions the file already has.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Puts the folder first on PATH while it lives, or makes it the whole PATH.
class PathScope {
public:
    // Folders on PATH are joined with ':'. The saved value is restored on destruction, and copies
    // are deleted so the restore happens only once.
    PathScope(const QString& folder, bool alone) : saved_(qgetenv("PATH")) {
        qputenv("PATH", alone ? folder.toUtf8() : folder.toUtf8() + ':' + saved_);
    }
    ~PathScope() { qputenv("PATH", saved_); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    QByteArray saved_;
};

std::string startResult(platform::StartResult result) {
    switch (result) {
    case platform::StartResult::Started:
        return "started";
    case platform::StartResult::NotStarted:
        return "not started";
    case platform::StartResult::Failed:
        return "failed";
    }
    // A value outside the three results reads as "?".
    return "?";
}

// Every program that cannot run answers at once, without starting anything or waiting.
TEST(QtHost, ProgramsThatCannotRunAreReportedAtOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plain = folder.filePath(QStringLiteral("plain.txt"));
    writeFile(plain, "echo hi\n");
    const QString notAProgram = folder.filePath(QStringLiteral("not-a-program"));
    writeFile(notAProgram, "\x7f\x01\x02 no program", true);
    const struct {
        std::string program;
        std::string result;
    } cases[] = {
        {"/nonexistent/vexa-no-such-program", "not started"},
        {"vexa-no-such-program-on-path", "not started"},
        {"", "not started"},
        {folder.path().toStdString(), "not started"},
        {plain.toStdString(), "not started"},
        {notAProgram.toStdString(), "failed"},
        {"true", "started"},
    };
    QtHost host;
    for (const auto& c : cases)
        EXPECT_EQ(startResult(host.runProgram(c.program, {"a"})), c.result) << c.program;
    // None of these reports opens a dialog.
    EXPECT_FALSE(host.dialogOpen());
}

// The page reaches xdg-open as one argument, as it was given: no shell reads it.
TEST(QtHost, WebPageGoesToXdgOpenAsOneArgument) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString said = folder.filePath(QStringLiteral("arguments"));
    writeFile(folder.filePath(QStringLiteral("xdg-open")),
              "#!/bin/sh\n"
              "printf '%s\\n' \"$#\" \"$@\" > \"${0%/*}/arguments.part\"\n"
              "mv \"${0%/*}/arguments.part\" \"${0%/*}/arguments\"\n",
              true);
    // The page carries a space, &, $(...) and backticks. The file must hold it as one unchanged
    // argument.
    const std::string page = "http://localhost/a b?x=1&y=$(touch made);`touch made`";
    QtHost host;
    {
        const PathScope path(folder.path(), false);
        // The PATH scope ends right after the start call, and the script is awaited afterwards.
        EXPECT_EQ(startResult(host.openWebPage(page)), "started");
    }
    // The script runs on its own, so the test waits up to 10 000 ms for its file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(said); }, 10'000));
    QFile file(said);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "1\n" + page + "\n");

    QTemporaryDir empty;
    // With PATH holding only an empty folder, xdg-open cannot be found and nothing starts.
    const PathScope path(empty.path(), true);
    EXPECT_EQ(startResult(host.openWebPage("http://localhost/")), "not started");
}

// No sound library is linked (see the host): a sound is the system beep, and neither call waits
// or opens a window.
TEST(QtHost, SoundsBeepWithoutWaitingOrAWindow) {
    QtHost host;
    // A missing sound file, stopping, and beep(0) must all return without leaving a modal widget.
    host.playSound("/nonexistent/ding.wav");
    host.stopSound();
    host.beep(0);
    EXPECT_FALSE(host.dialogOpen());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Describes the window as full screen or not, and whether it is application modal. It then adds
// the "pictureNote" label's text, or "picture" when that label is absent.
std::string pictureWindow(QWidget* modal) {
    const auto* note = modal->findChild<QLabel*>(QStringLiteral("pictureNote"));
    return std::string(modal->isFullScreen() ? "full screen" : "window") +
           (modal->windowModality() == Qt::ApplicationModal ? ", application modal: " : ": ") +
           (note ? u8(note->text()) : "picture");
}

// Should a picture window not close as it ought to, this closes it later and the test fails
// instead of hanging.
void closeLater(QWidget* modal) {
    // The timer has the window as its context, so it is dropped if the window goes first.
    QTimer::singleShot(5000, modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
}

// A file that does not decode still opens the window, which says so and closes at its time or at
// a tap: a task never waits on an empty window.
TEST(QtHost, PictureThatDoesNotDecodeSaysSoAndClosesByItsTimeOrATap) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString junk = folder.filePath(QStringLiteral("junk.png"));
    writeFile(junk, "not a picture");
    QtHost host;
    const ModalAnswer timed([](QWidget* modal) {
        closeLater(modal);
        return pictureWindow(modal);
    });
    // The junk file is shown with a time of 200, and the window closes without a tap. The absent
    // file is given 0 and is closed by a tap.
    EXPECT_FALSE(host.showPicture(junk.toStdString(), 200));
    EXPECT_EQ(timed.seen(),
              "full screen, application modal: The picture \"junk.png\" cannot be shown.");

    const ModalAnswer tapped([](QWidget* modal) {
        closeLater(modal);
        QTest::mouseClick(modal, Qt::LeftButton);
        return pictureWindow(modal);
    });
    EXPECT_FALSE(host.showPicture(folder.filePath(QStringLiteral("absent.bmp")).toStdString(), 0));
    EXPECT_EQ(tapped.seen(),
              "full screen, application modal: The picture \"absent.bmp\" cannot be shown.");
    EXPECT_FALSE(host.dialogOpen());
}

TEST(QtHost, PictureIsCentredOnItsGroundAndClosesByItself) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = folder.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(image.save(picture));
    QtHost host;
    bool openWhileShown = false;
    // Fires while showPicture runs its window's loop, so it reads dialogOpen mid-show.
    QTimer::singleShot(1, [&] { openWhileShown = host.dialogOpen(); });
    std::string painted;
    const ModalAnswer shown([&painted](QWidget* modal) {
        closeLater(modal);
        const QImage shot = modal->grab().toImage();
        // The point sits at the grab's horizontal centre, and its row is set from the grab's
        // height minus 26. The corner pixel must be the grey 192 ground.
        const QPoint centre(shot.width() / 2, (shot.height() - 26) / 2);
        painted = shot.pixelColor(centre) == QColor(Qt::blue) &&
                          shot.pixelColor(0, 0) == QColor(192, 192, 192)
                      ? "centred on grey"
                      : "misplaced";
        return pictureWindow(modal);
    });
    // A picture that decodes makes the call true.
    EXPECT_TRUE(host.showPicture(picture.toStdString(), 200));
    EXPECT_EQ(shown.seen(), "full screen, application modal: picture");
    EXPECT_EQ(painted, "centred on grey");
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(host.dialogOpen());
}

TEST(QtHost, BreakIsAskedOnlyAfterARequest) {
    QtHost host;
    // Without a request, confirmBreak answers false and asks nothing.
    EXPECT_FALSE(host.confirmBreak(u"Break task Fill?"));
    host.requestBreak();
    const ModalAnswer yes([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        const std::string seen = u8(box->text());
        box->button(QMessageBox::Yes)->click();
        return seen;
    });
    EXPECT_TRUE(host.confirmBreak(u"Break task Fill?"));
    EXPECT_EQ(yes.seen(), "Break task Fill?");
    // The request is used up by the answered question, so the next call is false again without
    // asking.
    EXPECT_FALSE(host.confirmBreak(u"Break task Fill?"));
}

// A key or tap that arrives while a task runs reaches no widget; Esc asks to interrupt it.
TEST(QtHost, InputWhileATaskRunsOnlyAsksToBreak) {
    QtHost host;
    QLineEdit line;
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    QCoreApplication::postEvent(
        &line, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a")));
    // confirmBreak handles the posted key, and the key never reaches the line edit.
    EXPECT_FALSE(host.confirmBreak(u"Break task Fill?"));
    EXPECT_TRUE(line.text().isEmpty());
    // Esc counts as the request, so the next confirmBreak asks, and No makes it false.
    QCoreApplication::postEvent(&line, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    const ModalAnswer no([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        const std::string seen = u8(box->text());
        box->button(QMessageBox::No)->click();
        return seen;
    });
    EXPECT_FALSE(host.confirmBreak(u"Break task Fill?"));
    EXPECT_EQ(no.seen(), "Break task Fill?");
}

TEST(QtHost, PopupMenuAnswersTheChosenItem) {
    QtHost host;
    // The menu is placed from the active cell's position that the host is given.
    host.setActiveCellPosition([] { return std::optional<QPoint>(QPoint(40, 40)); });
    bool openWhileShown = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer.stop();
            openWhileShown = host.dialogOpen();
            // The second action is made active and chosen with Return, so popupMenu answers index
            // 1 ("Copy").
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    timer.start();
    EXPECT_EQ(host.popupMenu({u"Cut", u"Copy", u"Paste"}), 1);
    EXPECT_TRUE(openWhileShown);
}

// Records what the chart window asked it to draw.
class RecordingChart final : public platform::ChartPicture {
public:
    // Paints white over the bounds and records them with a draw count, so the test can see the
    // size the window asked for.
    void draw(platform::Canvas& canvas, const platform::Rect& bounds) override {
        canvas.fillRect(bounds, platform::kWhite);
        lastBounds = bounds;
        ++draws;
    }
    platform::Rect lastBounds;
    int draws = 0;
};

TEST(QtHost, ChartWindowDrawsTheChartToItsSize) {
    QtHost host;
    RecordingChart chart;
    const ModalAnswer answer([](QWidget* modal) {
        // Grabbing paints the window, so the chart is drawn before the dialog is rejected.
        modal->grab();
        const std::string seen = u8(modal->windowTitle());
        static_cast<QDialog*>(modal)->reject();
        return seen;
    });
    host.showChart(u"Sheet1!A1:B3", u"", chart);
    EXPECT_EQ(answer.seen(), "Sheet1!A1:B3");
    EXPECT_GE(chart.draws, 1);
    // The window draws from its own origin at the headless host's chart width and height.
    EXPECT_EQ(chart.lastBounds, (platform::Rect{0, 0, platform::HeadlessHost::kChartWidth,
                                                platform::HeadlessHost::kChartHeight}));
}

TEST(QtHost, TitleFullScreenAndWaitCursorGoToTheWindow) {
    QWidget window;
    QtHost host;
    host.setWindow(&window);
    host.setWindowTitle(u"Order form");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Order form"));
    EXPECT_EQ(host.windowTitle(), u"Order form");
    host.setFullScreen(true);
    EXPECT_TRUE(host.fullScreen());
    host.setFullScreen(false);
    EXPECT_FALSE(host.fullScreen());
    host.setWaitCursor(true);
    // Two waits followed by one release clear the override cursor, so the host does not stack
    // overrides.
    host.setWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    host.setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QPainterCanvas, DrawsAChartInTheSeriesColour) {
    charts::ChartData data;
    data.empty = false;
    data.seriesNames = {u"Sales"};
    data.categories = {{u"Jan", 0, {2}}, {u"Feb", 0, {5}}, {u"Mar", 0, {3}}};
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        const charts::ChartDrawing drawing =
            charts::drawChart(canvas, {0, 0, 240, 160}, data, charts::ChartOptions{});
        EXPECT_TRUE(drawing.plotted);
    }
    // seriesColour(0, 1) is the colour of the first of one series, matched exactly by RGB.
    const platform::Colour series = charts::seriesColour(0, 1);
    const QRgb wanted = qRgb(series.red, series.green, series.blue);
    int seriesPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            seriesPixels += image.pixel(x, y) == wanted ? 1 : 0;
    }
    EXPECT_GT(seriesPixels, 200);
}

TEST(QPainterCanvas, TextWidthGrowsWithTextAndHeight) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    const QPainterCanvas canvas(painter);
    EXPECT_GT(canvas.textWidth(u"Total", 12), canvas.textWidth(u"Tot", 12));
    EXPECT_GT(canvas.textWidth(u"Total", 24), canvas.textWidth(u"Total", 12));
    // Empty text has zero width.
    EXPECT_EQ(canvas.textWidth(u"", 12), 0);
}

} // namespace
} // namespace vexa::shell
