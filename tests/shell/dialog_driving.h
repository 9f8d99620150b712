#pragma once
// Driving the program's dialogs from a test: answering the next modal dialog or message box,
// filling fields, pressing OK, and keeping a picture of a dialog when VEXA_DIALOG_SHOTS names a
// folder.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa::shell::test {

using Answer = std::function<void(QDialog&)>;

// Runs the answer on the next modal dialog once it is shown. An answer that leaves the dialog
// open fails, and the dialog is cancelled so that the test goes on.
inline void answerNextDialog(Answer answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
}

// Reads and closes the next message box: "TITLE: TEXT", left as it is when none came.
inline void readNextMessage(std::string& message) {
    QTimer::singleShot(0, [&message] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        message = (box->windowTitle() + QStringLiteral(": ") + box->text()).toStdString();
        box->accept();
    });
}

// Saves the widget's picture as NAME.png in the folder VEXA_DIALOG_SHOTS names, if any.
inline void saveShot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("VEXA_DIALOG_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
}

template <class Widget> Widget* child(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

inline void fill(QDialog& dialog, const char* field, const QString& typed) {
    auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->clear();
    QTest::keyClicks(edit, typed);
}

inline void press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// Presses OK expecting a refusal: answers the message box's "TITLE: TEXT" and checks that the
// dialog stayed open.
inline std::string pressRefusedOk(QDialog& dialog) {
    std::string message;
    readNextMessage(message);
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.isVisible());
    return message;
}

} // namespace vexa::shell::test
