#include "qt_host.h"

#include "chart_window.h"
#include "clipboard_data.h"
#include "find_dialogs.h"
#include "model/model.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa::shell {
namespace {

// While a task runs, the window's input belongs to no widget: a tap or Esc asks to interrupt
// the task, and every other key or click is dropped, so that no gesture starts anything beside
// the running task.
class TaskInputFilter final : public QObject {
public:
    explicit TaskInputFilter(bool& breakRequested) : breakRequested_(breakRequested) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                breakRequested_ = true;
            return true;
        case QEvent::MouseButtonPress:
            breakRequested_ = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

private:
    bool& breakRequested_;
};

const QString& caption() {
    static const QString tovi = QStringLiteral("Tovi");
    return tovi;
}

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string engineText(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString localPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QStringList localArguments(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

QMessageBox::Icon messageIcon(platform::MessageKind kind) {
    switch (kind) {
    case platform::MessageKind::Question:
        return QMessageBox::Question;
    case platform::MessageKind::Warning:
        return QMessageBox::Warning;
    default:
        return QMessageBox::Information;
    }
}

// A program named without a folder is looked for along PATH, as the system would start it.
bool programExists(const QString& program) {
    if (program.isEmpty())
        return false;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

platform::StartResult startDetached(const QString& program, const QStringList& arguments) {
    if (!programExists(program))
        return platform::StartResult::NotStarted;
    return QProcess::startDetached(program, arguments) ? platform::StartResult::Started
                                                       : platform::StartResult::Failed;
}

// One description|pattern pair in Qt's form. A description that already ends with its own
// "(...)" would show the patterns twice, so that part is left out.
QString nameFilter(QString description, QString patterns) {
    description = description.trimmed();
    if (description.endsWith(QLatin1Char(')'))) {
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0)
            description = description.left(open).trimmed();
    }
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QStringList list = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The picture window: full screen on a light grey ground, the picture centred above a strip
// kept free at the bottom, closed by its time, a tap or Esc. A file that does not decode is
// named with a note instead, so that the window never stands empty without a reason.
class PictureWindow final : public QDialog {
public:
    PictureWindow(const QString& path, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("VexaPicWnd"));
        setWindowState(Qt::WindowFullScreen);
        setAutoFillBackground(true);
        QPalette ground = palette();
        ground.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(ground);
        if (picture_.load(path))
            return;
        auto* note = new QLabel(
            QStringLiteral("The picture \"%1\" cannot be shown.").arg(QFileInfo(path).fileName()),
            this);
        note->setObjectName(QStringLiteral("pictureNote"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(note);
    }
    bool decoded() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull())
            return;
        constexpr int kBottomStrip = 26;
        QPainter painter(this);
        painter.drawPixmap((width() - picture_.width()) / 2,
                           (height() - kBottomStrip - picture_.height()) / 2, picture_);
    }
    void mousePressEvent(QMouseEvent*) override { accept(); }

private:
    QPixmap picture_;
};

// The list dialog: OK and Cancel under the list, a double tap chooses too.
class ListDialog final : public QDialog {
public:
    ListDialog(const QString& title, const std::vector<std::u16string>& items, int preselected,
               QWidget* parent)
        : QDialog(parent), list_(new QListWidget(this)) {
        setWindowTitle(title);
        for (const std::u16string& item : items)
            list_->addItem(qtText(item));
        if (preselected >= 0 && preselected < list_->count())
            list_->setCurrentRow(preselected);
        else
            list_->setCurrentRow(-1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list_);
        layout->addWidget(buttons);
    }
    int chosenRow() const {
        return list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow()
                                                                          : -1;
    }

private:
    QListWidget* list_;
};

// The password dialog: a prompt over one hidden field as long as a password may be.
class PasswordDialog final : public QDialog {
public:
    PasswordDialog(const QString& title, const QString& prompt, QWidget* parent)
        : QDialog(parent), field_(new QLineEdit(this)) {
        setWindowTitle(title);
        field_->setEchoMode(QLineEdit::Password);
        field_->setMaxLength(model::kMaxPasswordLength);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(prompt, this));
        layout->addWidget(field_);
        layout->addWidget(buttons);
    }
    QString password() const { return field_->text(); }

private:
    QLineEdit* field_;
};

// Counts a modal dialog as open while it runs, however it ends.
class ModalScope {
public:
    explicit ModalScope(int& count) : count_(count) { ++count_; }
    ~ModalScope() { --count_; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int& count_;
};

} // namespace

QStringList qtNameFilters(std::u16string_view filter) {
    const QStringList parts = qtText(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << nameFilter(parts[i], parts[i + 1]);
    return filters;
}

QtHost::QtHost(QWidget* window) : window_(window) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        QObject::connect(clipboard, &QClipboard::dataChanged, &connections_,
                         [this] { ++clipboardSerial_; });
}

QtHost::~QtHost() {
    setWaitCursor(false);
}

void QtHost::setWindow(QWidget* window) {
    window_ = window;
}

void QtHost::setActiveCellPosition(std::function<std::optional<QPoint>()> globalPosition) {
    activeCellPosition_ = std::move(globalPosition);
}

int QtHost::runModal(QDialog& dialog) {
    const ModalScope scope(openDialogs_);
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

bool QtHost::askQuestion(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    window_);
    return runModal(box) == QMessageBox::Yes;
}

void QtHost::showMessage(platform::MessageKind kind, std::u16string_view text) {
    QMessageBox box(messageIcon(kind), caption(), qtText(text), QMessageBox::Ok, window_);
    runModal(box);
}

std::optional<std::u16string> QtHost::askPassword(std::u16string_view title,
                                                  std::u16string_view prompt) {
    PasswordDialog dialog(qtText(title), qtText(prompt), window_);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return engineText(dialog.password());
}

bool QtHost::askYesNo(std::u16string_view text) {
    return askQuestion(caption(), qtText(text));
}

bool QtHost::showAlert(platform::AlertStyle style, std::u16string_view caption,
                       std::u16string_view text) {
    switch (style) {
    case platform::AlertStyle::Stop: {
        QMessageBox box(QMessageBox::Critical, qtText(caption), qtText(text), QMessageBox::Ok,
                        window_);
        runModal(box);
        return false;
    }
    case platform::AlertStyle::Warning: {
        QMessageBox box(QMessageBox::Warning, qtText(caption), qtText(text),
                        QMessageBox::Yes | QMessageBox::No, window_);
        return runModal(box) == QMessageBox::Yes;
    }
    case platform::AlertStyle::Information:
        break;
    }
    QMessageBox box(QMessageBox::Information, qtText(caption), qtText(text),
                    QMessageBox::Ok | QMessageBox::Cancel, window_);
    return runModal(box) == QMessageBox::Ok;
}

std::optional<std::u16string> QtHost::askText(std::u16string_view title,
                                              std::u16string_view initial) {
    QInputDialog dialog(window_);
    dialog.setWindowTitle(qtText(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(qtText(initial));
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return engineText(dialog.textValue());
}

std::optional<int> QtHost::chooseInList(std::u16string_view title,
                                        const std::vector<std::u16string>& items, int preselected) {
    ListDialog dialog(qtText(title), items, preselected, window_);
    if (runModal(dialog) != QDialog::Accepted || dialog.chosenRow() < 0)
        return std::nullopt;
    return dialog.chosenRow();
}

std::optional<int> QtHost::chooseFromList(std::u16string_view title,
                                          const std::vector<std::u16string>& items,
                                          int preselected) {
    return chooseInList(title, items, preselected);
}

std::optional<int> QtHost::chooseItem(std::u16string_view title,
                                      const std::vector<std::u16string>& items) {
    return chooseInList(title, items, -1);
}

std::optional<int> QtHost::popupMenu(const std::vector<std::u16string>& items) {
    QMenu menu(window_);
    for (const std::u16string& item : items)
        menu.addAction(qtText(item));
    const std::optional<QPoint> cell = activeCellPosition_ ? activeCellPosition_() : std::nullopt;
    const ModalScope scope(openDialogs_);
    const QAction* chosen = menu.exec(cell.value_or(QCursor::pos()));
    if (!chosen)
        return std::nullopt;
    return static_cast<int>(menu.actions().indexOf(chosen));
}

std::optional<std::u16string> QtHost::chooseFile(std::u16string_view title,
                                                 std::u16string_view filter,
                                                 std::u16string_view folder) {
    QFileDialog dialog(window_, qtText(title), qtText(folder));
    // The same dialog on every desktop, and one the tests can answer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return engineText(dialog.selectedFiles().constFirst());
}

// The task function opens the same Find window as the command, over the one workbook; while
// it is open the keys reach it as they reach any dialog a task opens.
void QtHost::showFindDialog() {
    model::Workbook* book = model::currentWorkbook();
    if (!book)
        return;
    const ModalScope scope(openDialogs_);
    runFindCommand(window_, *book);
}

// Without a time the picture stays until it is tapped. A picture that does not decode is
// refused all the same after its window has said so.
bool QtHost::showPicture(const std::string& path, int milliseconds) {
    PictureWindow window(localPath(path), window_);
    if (milliseconds > 0)
        QTimer::singleShot(milliseconds, &window, &QDialog::accept);
    runModal(window);
    return window.decoded();
}

// The program links no sound library: Qt Multimedia would pull a media framework into every
// installation for the odd form that plays a sound, so a sound is announced by the system beep.
void QtHost::playSound(const std::string&) {
    QApplication::beep();
}

// A beep cannot be stopped once sounded.
void QtHost::stopSound() {}

void QtHost::beep(int) {
    QApplication::beep();
}

platform::StartResult QtHost::runProgram(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    return startDetached(localPath(program), localArguments(arguments));
}

platform::StartResult QtHost::openWebPage(const std::string& page) {
    return startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(page)});
}

bool QtHost::fullScreen() const {
    return window_ && window_->isFullScreen();
}

void QtHost::setFullScreen(bool on) {
    if (!window_)
        return;
    if (on)
        window_->showFullScreen();
    else
        window_->showNormal();
}

void QtHost::setWindowTitle(std::u16string_view text) {
    windowTitle_ = text;
    if (window_)
        window_->setWindowTitle(qtText(text));
}

std::u16string QtHost::windowTitle() const {
    return window_ ? engineText(window_->windowTitle()) : windowTitle_;
}

// Qt stacks override cursors: pushing one per change from off to on keeps the stack balanced
// however often the engine repeats itself.
void QtHost::setWaitCursor(bool on) {
    if (on == waitCursor_)
        return;
    waitCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The task runs inside an event handler; letting Qt deliver what is pending is how the tap or
// Esc that asks for the break reaches the window (which ignores every other input while a task
// runs).
bool QtHost::confirmBreak(std::u16string_view question) {
    if (!breakRequested_) {
        TaskInputFilter filter(breakRequested_);
        QCoreApplication::instance()->installEventFilter(&filter);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&filter);
    }
    if (!breakRequested_)
        return false;
    breakRequested_ = false;
    return askQuestion(caption(), qtText(question));
}

void QtHost::showChart(std::u16string_view block, std::u16string_view,
                       platform::ChartPicture& chart) {
    ChartWindow window(chart, qtText(block), window_);
    runModal(window);
}

bool QtHost::putClipboard(std::vector<std::uint8_t> block, TextRenderer text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const std::uint64_t before = clipboardSerial_;
    clipboard->setMimeData(new ClipboardData(block, std::move(text)));
    // Some platforms announce the change later or not at all for the program's own data.
    if (clipboardSerial_ == before)
        ++clipboardSerial_;
    return true;
}

std::optional<std::vector<std::uint8_t>> QtHost::clipboardBlock() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? blockOf(clipboard->mimeData()) : std::nullopt;
}

std::optional<std::u16string> QtHost::clipboardText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? textOf(clipboard->mimeData()) : std::nullopt;
}

} // namespace vexa::shell
