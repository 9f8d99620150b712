#pragma once
// The host of the Tovi window: the engine's dialogs as Qt dialogs owned by the main window,
// the devices it asks for (pictures, programs, the browser, the clipboard), and the question
// that lets the user interrupt a long task.

#include "platform/platform.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QString;

namespace vexa::shell {

class QtHost final : public platform::Host {
public:
    // Made once the QApplication exists: it follows the application's clipboard from the start.
    explicit QtHost(QWidget* window = nullptr);
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // The owner of every dialog, and the window whose title, full screen and cursor it sets.
    void setWindow(QWidget* window);
    // Where on the screen the active cell is, for pop-up menus; none places them at the mouse.
    void setActiveCellPosition(std::function<std::optional<QPoint>()> globalPosition);
    // Asks the next poll to put the question. The poll itself takes a tap or Esc that arrives
    // while a task runs as this request.
    void requestBreak() { breakRequested_ = true; }
    // A modal dialog of this host is showing.
    bool dialogOpen() const { return openDialogs_ > 0; }

    void showMessage(platform::MessageKind kind, std::u16string_view text) override;
    std::optional<std::u16string> askPassword(std::u16string_view title,
                                              std::u16string_view prompt) override;
    bool askYesNo(std::u16string_view text) override;
    bool showAlert(platform::AlertStyle style, std::u16string_view caption,
                   std::u16string_view text) override;
    std::optional<std::u16string> askText(std::u16string_view title,
                                          std::u16string_view initial) override;
    std::optional<int> chooseFromList(std::u16string_view title,
                                      const std::vector<std::u16string>& items,
                                      int preselected) override;
    std::optional<int> chooseItem(std::u16string_view title,
                                  const std::vector<std::u16string>& items) override;
    std::optional<int> popupMenu(const std::vector<std::u16string>& items) override;
    std::optional<std::u16string> chooseFile(std::u16string_view title, std::u16string_view filter,
                                             std::u16string_view folder) override;
    void showFindDialog() override;
    bool showPicture(const std::string& path, int milliseconds) override;
    void playSound(const std::string& path) override;
    void stopSound() override;
    void beep(int soundType) override;
    platform::StartResult runProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) override;
    platform::StartResult openWebPage(const std::string& page) override;
    bool fullScreen() const override;
    void setFullScreen(bool on) override;
    void setWindowTitle(std::u16string_view text) override;
    void setWaitCursor(bool on) override;
    std::u16string windowTitle() const override;
    bool confirmBreak(std::u16string_view question) override;
    void showChart(std::u16string_view block, std::u16string_view options,
                   platform::ChartPicture& chart) override;

    bool putClipboard(std::vector<std::uint8_t> block, TextRenderer text) override;
    std::optional<std::vector<std::uint8_t>> clipboardBlock() override;
    std::optional<std::u16string> clipboardText() override;
    std::uint64_t clipboardSerial() const override { return clipboardSerial_; }

private:
    int runModal(QDialog& dialog);
    bool askQuestion(const QString& title, const QString& text);
    std::optional<int> chooseInList(std::u16string_view title,
                                    const std::vector<std::u16string>& items, int preselected);

    QPointer<QWidget> window_;
    std::function<std::optional<QPoint>()> activeCellPosition_;
    bool breakRequested_ = false;
    int openDialogs_ = 0;
    bool waitCursor_ = false;
    std::u16string windowTitle_ = u"Tovi";
    std::uint64_t clipboardSerial_ = 0;
    QObject connections_; // ends the clipboard connection with the host
};

// The open-file dialog's filter, description|pattern pairs, as Qt's name filters: each
// "Description (pattern pattern)", patterns apart by spaces and "*.*" as "*".
QStringList qtNameFilters(std::u16string_view filter);

} // namespace vexa::shell
