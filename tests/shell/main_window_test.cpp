// The main window on Qt's offscreen platform: the document list, opening, a failed open, the
// Undo item's label, the workbook's task items and a close check whose save fails.

#include "editing/editing.h"
#include "shell/application.h"
#include "shell/document_list.h"
#include "shell/document_view.h"
#include "shell_fixture.h"

#include <QAction>
#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QStandardPaths>
#include <algorithm>
#include <unistd.h>

namespace vexa::shell::test {
namespace {

// Each test gets a shown main window on top of the shell fixture. The window is destroyed before
// the fixture's own teardown.
class MainWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        window_ = std::make_unique<MainWindow>(host_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        ShellTest::TearDown();
    }

    // The file model's rows under the view's root are sorted, so the order the model loads entries
    // in does not matter.
    QStringList listedNames() {
        DocumentList& list = window_->documentList();
        QStringList names;
        const QModelIndex root = list.view().rootIndex();
        for (int row = 0; row < list.model().rowCount(root); ++row)
            names << list.model().index(row, 0, root).data().toString();
        names.sort();
        return names;
    }
    void showList() {
        window_->showDocumentList(pathOf(QStringLiteral("forms")));
        // QFileSystemModel fills in the background, so the list is polled for up to five seconds.
        // Every caller first writes two files the list shows, which this count relies on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames().size() >= 2; }, 5000));
    }
    void pressEnterOn(const QString& path) {
        DocumentList& list = window_->documentList();
        // The model's index for the path becomes current, so Return acts on that file.
        list.view().setCurrentIndex(list.model().index(path));
        QTest::keyClick(&list.view(), Qt::Key_Return);
    }

    platform::HeadlessHost host_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, TheListShowsTheFolderFormsAndExcelFilesOnly) {
    writeForm(QStringLiteral("Orders.tvf"), u"a");
    writeForm(QStringLiteral("Stock.xls"), u"b");
    writeForm(QStringLiteral("export.csv"), u"c");
    showList();
    EXPECT_TRUE(window_->documentListShown());
    // Only the .tvf and .xls names are listed; export.csv is left out.
    EXPECT_EQ(listedNames(),
              (QStringList{QStringLiteral("Orders.tvf"), QStringLiteral("Stock.xls")}));
    // While the list is shown, the window is titled with the program name alone.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tovi"));
}

TEST_F(MainWindowTest, TheStartArgumentShowsAFolderOrOpensAForm) {
    const QString forms = pathOf(QStringLiteral("forms"));
    // Before any folder is shown, the last folder is the platform's documents location.
    EXPECT_EQ(window_->lastFolder(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    showStartDocument(*window_, forms);
    EXPECT_TRUE(window_->documentListShown());
    EXPECT_EQ(window_->documentList().folder(), forms);
    // A form path opens the form, titled by its name without the extension.
    showStartDocument(*window_, writeForm(QStringLiteral("Orders.tvf"), u"a"));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Orders"));
    ASSERT_TRUE(window_->closeDocument());
    // An empty argument shows the list again, for the last folder used.
    showStartDocument(*window_, QString());
    EXPECT_EQ(window_->documentList().folder(), forms);
}

TEST_F(MainWindowTest, EnterOnAFormOpensItUnderItsName) {
    const QString path = writeForm(QStringLiteral("Orders.tvf"), u"a");
    writeForm(QStringLiteral("Stock.tvf"), u"b");
    showList();
    pressEnterOn(path);
    EXPECT_FALSE(window_->documentListShown());
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Orders"));
    // Opening from the list records the form's folder as the last folder.
    EXPECT_EQ(window_->lastFolder(), pathOf(QStringLiteral("forms")));
}

TEST_F(MainWindowTest, AFormThatFailsToOpenIsReportedAndTheListStaysUsable) {
    const QString good = writeForm(QStringLiteral("Orders.tvf"), u"a");
    const QString bad = formPath(QStringLiteral("Broken.tvf"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no form");
    file.close();
    showList();
    // The answer object is made before the open, so the message box the failure shows is answered
    // and its title and text are kept.
    DialogAnswer answer;
    EXPECT_FALSE(window_->openDocument(bad));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(answer.title, QStringLiteral("Tovi"));
    EXPECT_FALSE(answer.text.isEmpty());
    // After the failure the list is still shown with the broken file selected and the title
    // unchanged, so a good form can be opened from it next.
    EXPECT_TRUE(window_->documentListShown());
    EXPECT_EQ(window_->documentList().selectedFile(), bad);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tovi"));
    pressEnterOn(good);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Orders"));
}

TEST_F(MainWindowTest, TheUndoItemNamesTheTypingStep) {
    ASSERT_TRUE(window_->openDocument(writeForm(QStringLiteral("Orders.tvf"), u"a")));
    QAction* undo = window_->commandAction(int(engine::Command::Undo));
    ASSERT_NE(undo, nullptr);
    // Freshly opened, there is nothing to undo.
    EXPECT_FALSE(undo->isEnabled());
    ASSERT_TRUE(editing::typeIntoCell(*model::currentWorkbook(), 0, 1, 1, u"42"));
    // The cell is typed through the editing layer, so the view is told of the change to refresh
    // the Undo item. B2 is column 1, row 1.
    window_->documentView().workbookChanged();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Typing in B2"));
    EXPECT_TRUE(undo->isEnabled());
}

// Separators become "-", so the expected lists show where they fall.
QStringList optionItems(QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// A menu text of null leaves the task without one.
void addTask(model::Workbook& book, const char16_t* name, model::TaskEvent event,
             const char16_t* menuText) {
    // Each task gets the code "1"; only its name, event and menu text matter to the menu.
    model::Task& task = book.tasks().emplace_back();
    task.name = name;
    task.code = u"1";
    task.event = event;
    if (menuText)
        task.menuText.emplace(menuText);
}

TEST_F(MainWindowTest, TheOptionsMenuListsTheFormsTaskItemsAboveAboutAndIsRebuiltOnOpen) {
    // Greet shows its menu text. OnTap is a Tap task and is not listed. Count has no menu text and
    // is listed by its name.
    const QString tasks = writeForm(QStringLiteral("Tasks.tvf"), u"a", [](model::Workbook& book) {
        addTask(book, u"Greet", model::TaskEvent::MenuItem, u"Say hello");
        addTask(book, u"OnTap", model::TaskEvent::Tap, nullptr);
        addTask(book, u"Count", model::TaskEvent::MenuItem, nullptr);
    });
    const QString plain = writeForm(QStringLiteral("Plain.tvf"), u"b");
    // A "no" is queued for any question the host is asked while Tasks.tvf opens.
    host_.answers.push_back(u"no");
    ASSERT_TRUE(window_->openDocument(tasks));
    EXPECT_EQ(optionItems(window_->optionsMenu()),
              (QStringList{QStringLiteral("Say hello"), QStringLiteral("Count"),
                           QStringLiteral("-"), QStringLiteral("About...")}));
    // Opening a form without tasks rebuilds the menu with About... alone.
    ASSERT_TRUE(window_->openDocument(plain));
    EXPECT_EQ(optionItems(window_->optionsMenu()), QStringList{QStringLiteral("About...")});
}

// A save that fails must keep the workbook: replacing it would lose the change for good.
TEST_F(MainWindowTest, CloseCheckWhoseSaveFailsAnswersFalseAndKeepsTheWorkbook) {
    // The form sits in a subfolder whose write access can be taken away, so that saving it fails.
    ASSERT_TRUE(QDir(pathOf(QStringLiteral("forms"))).mkpath(QStringLiteral("sub")));
    const QString path = writeForm(QStringLiteral("sub/Orders.tvf"), u"a");
    ASSERT_TRUE(window_->openDocument(path));
    ASSERT_TRUE(editing::typeIntoCell(*model::currentWorkbook(), 0, 1, 1, u"42"));
    const QString folder = formPath(QStringLiteral("sub"));
    const QString moved = formPath(QStringLiteral("moved"));
    // Without superuser rights, removing the owner's write permission on the folder is enough to
    // make the save fail.
    if (::geteuid() != 0) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else {
        // The superuser writes into read-only folders: a file in the folder's place fails
        // for everyone.
        ASSERT_TRUE(QDir().rename(folder, moved));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    DialogAnswer answer;
    EXPECT_FALSE(window_->closeCheck());
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(model::currentWorkbook()->modified());
    EXPECT_EQ(QString::fromStdU16String(model::currentWorkbook()->path()), path);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Orders"));

    // A second try through closeDocument fails too: the document stays open and the list is not
    // shown.
    DialogAnswer second;
    EXPECT_FALSE(window_->closeDocument());
    EXPECT_FALSE(window_->documentListShown());
    EXPECT_TRUE(model::currentWorkbook()->modified());
    // Write access is given back to the folder path at the end of the test.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Counts the host's recorded calls whose operation is "message" with exactly this text.
int messagesSaying(const platform::HeadlessHost& host, std::u16string_view text) {
    return int(std::count_if(host.calls.begin(), host.calls.end(),
                             [&](const platform::HeadlessHost::Call& call) {
                                 return call.operation == "message" && call.text == text;
                             }));
}

// The open task runs after the document is painted, and only when the user trusts the form;
// the answer holds for the file as it is, and a changed file is asked about again.
TEST_F(MainWindowTest, TheOpenTaskRunsOnceTrustedAndTrustIsAskedOncePerContent) {
    // The task named OnFileOpen is the open task. Its code shows "opened", which messagesSaying
    // counts.
    const auto withOpenTask = [](model::Workbook& book) {
        model::Task& task = book.tasks().emplace_back();
        task.name = u"OnFileOpen";
        task.code = u"MsgBox(\"opened\")";
    };
    const QString path = writeForm(QStringLiteral("Tasks.tvf"), u"a", withOpenTask);
    const QString plain = writeForm(QStringLiteral("Plain.tvf"), u"b");
    const auto openAndPaint = [&](const QString& form) {
        ASSERT_TRUE(window_->openDocument(form));
        // The short wait lets the open task, which runs after painting, happen before the counts
        // are read.
        QTest::qWait(50);
    };
    // Only one answer is queued: the first open of Tasks.tvf asks, and the form is trusted.
    host_.answers.push_back(u"yes");
    openAndPaint(path);
    EXPECT_EQ(messagesSaying(host_, u"opened"), 1);
    openAndPaint(plain);
    // Reopening the same content must run the task without asking, so the single answer is not
    // needed twice.
    openAndPaint(path);
    EXPECT_FALSE(host_.answersRanOut) << "asked again instead of remembered";
    EXPECT_EQ(messagesSaying(host_, u"opened"), 2);

    openAndPaint(plain);
    // Rewriting Tasks.tvf with other content makes trust be asked again. No answer is left,
    // answersRanOut is set, and the task does not run.
    writeForm(QStringLiteral("Tasks.tvf"), u"changed", withOpenTask);
    openAndPaint(path);
    EXPECT_TRUE(host_.answersRanOut);
    EXPECT_EQ(messagesSaying(host_, u"opened"), 2);
}

} // namespace
} // namespace vexa::shell::test
