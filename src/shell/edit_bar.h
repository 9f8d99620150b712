#pragma once
// The edit bar above the grid: the edit line that shows the active cell and follows the
// in-place edit, and the four buttons beside it, each sending its command number.

#include <QWidget>

class QLineEdit;

namespace vexa::shell {

class EditBar : public QWidget {
    Q_OBJECT
public:
    // The buttons' command numbers, in their order on the bar.
    static constexpr int kAccept = 9100;
    static constexpr int kCancel = 9101;
    static constexpr int kInsertFunction = 9102;
    static constexpr int kQuickEntry = 9103;

    explicit EditBar(QWidget* parent = nullptr);

    QLineEdit* line() const { return line_; }

signals:
    void buttonPressed(int command);

private:
    QLineEdit* line_;
};

} // namespace vexa::shell
