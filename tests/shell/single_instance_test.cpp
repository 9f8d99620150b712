// One Tovi per user: a second start hands its path to the first and ends, the first saves its
// changed form and opens the new one, anything but the two messages is refused, and a first
// instance that was killed leaves nothing in the way of the next start.

#include "display/display.h"
#include "editing/editing.h"
#include "shell/application.h"
#include "shell/single_instance.h"
#include "shell_fixture.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

namespace vexa::shell::test {
namespace {

using engine::InstanceMessage;
using engine::InstanceTag;

// The fixture is based on ShellTest, so the XDG_CONFIG_HOME, XDG_RUNTIME_DIR and HOME variables
// already point into this test's temporary folders before any SingleInstance or child process is
// made.
class SingleInstanceTest : public ShellTest {
protected:
    // A tovi of its own, in this test's folders, on the offscreen platform.
    std::unique_ptr<QProcess> startTovi(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        // The environment is copied after SetUp's qputenv calls. The child therefore gets the same
        // config, runtime and home folders, and so the same socket and lock paths as the
        // SingleInstance objects in this process.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child build its windows without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        // The child runs in the forms folder, so a relative argument such as "b.tvf" names the
        // form that writeForm put there.
        process->setWorkingDirectory(pathOf(QStringLiteral("forms")));
        process->start(QStringLiteral(TOVI_PROGRAM), arguments);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    // qWaitFor keeps processing events while it polls, so messageReceived from this process's
    // SingleInstance still fires while the child runs. It returns false if the child is still
    // running when the time runs out.
    static bool waitForEnd(QProcess& process, int milliseconds) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                               milliseconds);
    }
};

TEST_F(SingleInstanceTest, TheMessagesOfASecondStartReachTheFirst) {
    SingleInstance first;
    ASSERT_TRUE(first.becomeFirst());
    // While first holds the place, a second SingleInstance in the same process is refused.
    EXPECT_FALSE(SingleInstance().becomeFirst());
    std::vector<InstanceMessage> received;
    QObject::connect(&first, &SingleInstance::messageReceived,
                     [&](const InstanceMessage& message) { received.push_back(message); });
    ASSERT_TRUE(QDir::setCurrent(pathOf(QStringLiteral("forms"))));
    ASSERT_TRUE(SingleInstance::sendToFirst(messagesForStart(QStringLiteral("b.tvf"))));
    // A start that has a path yields two messages, in this order. Waiting processes events, so the
    // server side can read the socket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
    EXPECT_EQ(received[0].tag, InstanceTag::BringToFront);
    EXPECT_EQ(received[1].tag, InstanceTag::OpenPath);
    EXPECT_EQ(QString::fromStdU16String(received[1].path), formPath(QStringLiteral("b.tvf")));
}

TEST_F(SingleInstanceTest, AnythingButTheTwoMessagesEndsTheConnection) {
    SingleInstance first;
    ASSERT_TRUE(first.becomeFirst());
    int received = 0;
    QObject::connect(&first, &SingleInstance::messageReceived, [&] { ++received; });
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::socketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    // These eight bytes are not one of the two messages the first accepts. The first must drop the
    // connection without emitting messageReceived.
    socket.write(QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    // When the server closes the connection, this end shows it as UnconnectedState.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 2000));
    EXPECT_EQ(received, 0);
}

TEST_F(SingleInstanceTest, ASecondStartSavesTheChangedFormOfTheFirstAndOpensItsOwn) {
    // writeForm leaves a fresh blank workbook current. Both forms are now on disk, with B2 holding
    // 7 and "other".
    const QString a = writeForm(QStringLiteral("a.tvf"), u"7");
    const QString b = writeForm(QStringLiteral("b.tvf"), u"other");
    SingleInstance first;
    ASSERT_TRUE(first.becomeFirst());
    platform::HeadlessHost host;
    MainWindow window(host);
    QObject::connect(&first, &SingleInstance::messageReceived, &window, &MainWindow::receive);
    window.show();
    ASSERT_TRUE(window.openDocument(a));
    // Column 1, row 1 (zero based) is B2. Changing 7 to 42 leaves the window with unsaved changes
    // when the second start's messages arrive.
    ASSERT_TRUE(editing::typeIntoCell(*model::currentWorkbook(), 0, 1, 1, u"42"));

    // The child finds this process's SingleInstance as the first, sends its messages and should
    // end with code 0.
    const auto second = startTovi({QStringLiteral("b.tvf")});
    ASSERT_TRUE(waitForEnd(*second, 2000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == u"b"; }, 2000));

    platform::DocumentLock lock;
    // Opening a from disk again replaces the current workbook. Reading 42 here shows that the
    // window saved a before it opened b.
    ASSERT_TRUE(engine::openDocumentFile(a.toStdString(), host, lock).ok);
    const model::Cell* cell = model::currentWorkbook()->sheet(0).cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(display::valueToText(cell->value), u"42");
}

TEST_F(SingleInstanceTest, AFirstInstanceKilledOutrightLeavesTheWayFree) {
    const auto killed = startTovi({});
    // The socket file appearing shows that the child has become the first instance.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QFileInfo::exists(SingleInstance::socketPath()); }, 5000));
    // On Unix, kill() ends the child at once, so it cannot remove its socket or lock file. The
    // next line checks that the lock is left behind.
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::lockPath()));

    SingleInstance next;
    // becomeFirst must succeed even though the files of the killed instance are still there.
    ASSERT_TRUE(next.becomeFirst());
    int received = 0;
    QObject::connect(&next, &SingleInstance::messageReceived, [&] { ++received; });
    ASSERT_TRUE(SingleInstance::sendToFirst(messagesForStart({})));
    // A start without a path yields exactly one message here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 2000));
}

TEST_F(SingleInstanceTest, HelpPrintsTheUsageAndEnds) {
    const auto help = startTovi({QStringLiteral("--help")});
    ASSERT_TRUE(waitForEnd(*help, 5000));
    EXPECT_EQ(help->exitCode(), 0);
    // --help writes to standard output and exits with code 0 without starting a window.
    EXPECT_TRUE(help->readAllStandardOutput().startsWith("Usage: tovi"));
}

} // namespace
} // namespace vexa::shell::test
