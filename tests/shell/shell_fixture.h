#pragma once
// What the main window's tests share: private configuration, runtime and home folders for
// every test, forms written through the engine, and the answering of modal dialogs.

#include "engine/documents.h"
#include "formula/cell_entry.h"
#include "model/model.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vexa::shell::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* name : {"config", "runtime", "home", "forms"})
            ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromUtf8(name)));
        QFile::setPermissions(pathOf("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", pathOf("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", pathOf("runtime").toUtf8());
        qputenv("HOME", pathOf("home").toUtf8());
        model::clearError();
    }
    // The workbook goes with its undo history before the process's pools do.
    void TearDown() override {
        engine::documentLock().release();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    QString pathOf(const QString& name) const { return root_.path() + u'/' + name; }
    QString formPath(const QString& name) const { return pathOf(QStringLiteral("forms/") + name); }

    // Writes a native form whose B2 holds the text, after the preparation.
    QString writeForm(const QString& name, std::u16string_view b2,
                      const std::function<void(model::Workbook&)>& prepare = {}) {
        model::Workbook& book = model::createWorkbook(1);
        EXPECT_TRUE(formula::enterCell(book, 0, 1, 1, b2).ok);
        if (prepare)
            prepare(book);
        const QString path = formPath(name);
        platform::DocumentLock lock;
        EXPECT_TRUE(engine::saveDocumentFile(book, path.toStdString(), {}, lock).ok);
        lock.release();
        model::createWorkbook(1);
        return path;
    }

    QTemporaryDir root_;
};

// Answers the next modal dialog that appears (accepting or rejecting it) and keeps the text
// and title of a message box.
class DialogAnswer : public QObject {
public:
    explicit DialogAnswer(bool accept = true) : accept_(accept) {
        connect(&poll_, &QTimer::timeout, this, &DialogAnswer::answer);
        poll_.start(20);
    }
    bool answered() const { return answered_; }
    QString title;
    QString text;

private:
    void answer() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        title = dialog->windowTitle();
        if (const auto* box = qobject_cast<QMessageBox*>(dialog))
            text = box->text();
        answered_ = true;
        poll_.stop();
        auto* modal = qobject_cast<QDialog*>(dialog);
        if (modal)
            accept_ ? modal->accept() : modal->reject();
    }

    QTimer poll_;
    bool accept_;
    bool answered_ = false;
};

} // namespace vexa::shell::test
