/*
 * Runs Tovi from its command line. Help is answered before any Qt object exists. Otherwise the
 * first argument is turned into a document path and, when an already running instance accepts it,
 * this process ends. If not, the engine, the host and the main window are set up and the first
 * document or list is shown. The host is registered globally before the window exists and is
 * unregistered last, after the window, the document lock and the workbook are gone.
 */
#include "shell/application.h"

#include "display/display.h"
#include "engine/documents.h"
#include "engine/engine.h"
#include "engine/lifecycle.h"
#include "model/model.h"
#include "shell/document_view.h"
#include "shell/grid_view.h"
#include "shell/single_instance.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace vexa::shell {
namespace {

constexpr const char* kUsage = "Usage: tovi [FORM | FOLDER]\n"
                               "Opens the form, or shows the forms (*.tvf, *.xls) of the folder.\n"
                               "A running Tovi of the same user is asked to do it instead.\n";

// Only the first argument counts. It is read in the local 8-bit encoding and passed through the
// engine's command-line path reading. A missing argument gives an empty string, which
// showStartDocument takes as the last folder.
QString startArgument(int argc, char** argv) {
    if (argc < 2)
        return {};
    const std::u16string line =
        engine::documentPathFromCommandLine(QString::fromLocal8Bit(argv[1]).toStdU16String());
    return QString::fromStdU16String(line);
}

// This is checked before the QApplication is built, so the usage prints without creating the
// application.
bool wantsHelp(int argc, char** argv) {
    return argc >= 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0);
}

} // namespace

void startEngine() {
    engine::start(display::systemLocaleSettings(), platform::systemClock());
}

std::unique_ptr<MainWindow> createMainWindow(QtHost& host) {
    auto window = std::make_unique<MainWindow>(host);
    host.setWindow(window.get());
    MainWindow* shown = window.get();
    // The callback keeps the raw window pointer, which is only good while the window lives;
    // runApplication destroys the window before the host. It answers no position when no workbook
    // is open, when the document view is hidden or when the active cell's rectangle is null.
    // Otherwise it answers that cell's bottom-left corner in screen coordinates.
    host.setActiveCellPosition([shown]() -> std::optional<QPoint> {
        const model::Workbook* book = model::currentWorkbook();
        if (!book || !shown->documentView().isVisible())
            return std::nullopt;
        const model::SheetView& view = book->activeSheet()->view();
        const GridView* grid = shown->documentView().grid();
        const QRect cell = grid->cellRect(view.activeColumn, view.activeRow);
        if (cell.isNull())
            return std::nullopt;
        return grid->viewport()->mapToGlobal(cell.bottomLeft());
    });
    return window;
}

void showStartDocument(MainWindow& window, const QString& argument) {
    const QFileInfo info(argument);
    if (argument.isEmpty())
        window.showDocumentList(window.lastFolder());
    else if (info.isDir())
        window.showDocumentList(info.absoluteFilePath());
    else
        window.openDocument(info.absoluteFilePath()); // a failure shows the list with the file
}

int runApplication(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovi"));
    const QString argument = startArgument(argc, argv);
    SingleInstance instance;
    // If another instance holds the first place and accepts the start messages, this process ends
    // with 0. If sending fails, it goes on as a full instance of its own.
    if (!instance.becomeFirst() && SingleInstance::sendToFirst(messagesForStart(argument)))
        return 0;
    startEngine();
    QtHost host;
    platform::setHost(&host);
    auto window = createMainWindow(host);
    QObject::connect(&instance, &SingleInstance::messageReceived, window.get(),
                     &MainWindow::receive);
    window->show();
    showStartDocument(*window, argument);
    const int exitCode = QApplication::exec();
    // The window is destroyed before the document lock and the workbook it shows are released.
    window.reset();
    // The undo history holds texts of the pools: it must go before they do at exit.
    engine::documentLock().release();
    model::destroyCurrentWorkbook();
    platform::setHost(nullptr);
    return exitCode;
}

} // namespace vexa::shell
