/*
 * Tests setup::install end to end in a scratch home. The installer folder is filled with the
 * shipped package files, and the host is a set of lambdas that record agreement prompts, warnings,
 * started programs and log lines. Results are read back from the sync store's files and the XDG
 * data folder. Declining, or failing to read the agreement, must leave the config and data folders
 * absent. Once agreed, each failed registration step adds one warning while the later steps still
 * run. sync::failNthCall and damaged store folders force the individual failures.
 */
#include "setup/installer.h"

#include "setup/agreement_dialog.h"
#include "setup/package.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <vector>

namespace vexa::test {
namespace {

namespace fs = std::filesystem;
namespace sync = setup::sync;

const char* const kPackageFiles[] = {"licence.txt", "warranty.txt", "tovi.ini"};
// The warning given when the store has no app manager path; 2 is ENOENT.
const QString kNoAppManager = QStringLiteral("CEAppMgr.exe not found (Error #2)");

// What the installation asked of its host, and the answer to the agreement.
struct Recorded {
    // The value returned by the agree callback, which decides whether install goes on past the
    // dialog.
    bool agree = true;
    int agreementsShown = 0;
    QString agreement;
    QStringList warnings;
    std::vector<QStringList> starts; // the program, then its arguments
    QStringList log;
};

class InstallerTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        fs::create_directories(installerFolder());
        for (const char* name : kPackageFiles)
            fs::copy_file(fs::path(VEXA_SETUP_DATA) / name, installerFolder() / name);
    }

    // A blank in the folder's name shows that the description's path stays one argument.
    fs::path installerFolder() const { return scratch() / "setup files"; }

    // Every lambda captures recorded by reference, so the Recorded must outlive the host and each
    // install that uses it. The start callback reports success without running anything.
    setup::InstallerHost hostFor(Recorded& recorded) const {
        return {
            [&recorded](const QString& agreement) {
                ++recorded.agreementsShown;
                recorded.agreement = agreement;
                return recorded.agree;
            },
            [&recorded](const QString& text) { recorded.warnings << text; },
            [&recorded](const QString& program, const QStringList& arguments) {
                recorded.starts.push_back(QStringList{program} + arguments);
                return true;
            },
            [&recorded](const QString& line) { recorded.log << line; },
        };
    }

    Recorded install(bool agree = true) const {
        Recorded recorded;
        recorded.agree = agree;
        setup::install(qPath(installerFolder()), hostFor(recorded));
        return recorded;
    }

    // Creates profiles/N/3 for each name, the layout whose filter keys land under
    // profiles/N/3/Filters.
    void makeProfiles(std::initializer_list<const char*> profiles) const {
        for (const char* profile : profiles)
            fs::create_directories(store() / "profiles" / profile / "3");
    }
};

TEST_F(InstallerTest, DecliningWritesNothing) {
    const Recorded recorded = install(false);
    EXPECT_EQ(recorded.agreementsShown, 1);
    EXPECT_TRUE(recorded.warnings.isEmpty());
    EXPECT_TRUE(recorded.starts.empty());
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(InstallerTest, EscInTheDialogWritesNothing) {
    Recorded recorded;
    setup::InstallerHost host = hostFor(recorded);
    host.agree = setup::askAgreement;
    // Queued before install blocks, the Escape press reaches the real dialog once its modal loop
    // is running.
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    setup::install(qPath(installerFolder()), host);
    EXPECT_TRUE(recorded.warnings.isEmpty());
    EXPECT_TRUE(recorded.starts.empty());
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(InstallerTest, TheAgreementIsBothTextsInOrder) {
    const Recorded recorded = install(false);
    const qsizetype licence = recorded.agreement.indexOf(QStringLiteral("Licence Terms"));
    const qsizetype warranty = recorded.agreement.indexOf(QStringLiteral("Limited Warranty"));
    EXPECT_GE(licence, 0);
    // The licence text must come before the warranty text.
    EXPECT_GT(warranty, licence);
    EXPECT_TRUE(recorded.agreement.contains(QStringLiteral("Ostrel\u2019s whole liability")));
}

TEST_F(InstallerTest, WithoutAnAppManagerOneWarningAndEverythingElseRegistered) {
    const Recorded recorded = install();
    EXPECT_EQ(recorded.warnings, QStringList{kNoAppManager});
    EXPECT_TRUE(recorded.starts.empty());
    // Class values are stored with their terminating zero, hence stored().
    EXPECT_EQ(storedValue("classes/.vx", ""), stored("vxfile"));
    EXPECT_EQ(storedValue("classes/vxfile", ""), stored("Vexa Workbook"));
    EXPECT_TRUE(fs::is_regular_file(data() / "mime/packages/vexa-workbook.xml"));
    // This file exists only if update-mime-database ran over the package XML, so the log is
    // printed when it is missing.
    EXPECT_TRUE(fs::is_regular_file(data() / "mime/application/x-vexa-workbook.xml"))
        << "update-mime-database did not run: " << recorded.log.join('\n').toStdString();
    const std::string entry = fileText((data() / "applications/tovi.desktop").string());
    EXPECT_NE(entry.find("\nExec=tovi %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-vexa-workbook;\n"), std::string::npos);
}

// The desktop's own tools see the type and its default application. xdg-mime answers from
// gio on a GNOME desktop; on a bare system it asks `file`, which knows nothing of our type.
TEST_F(InstallerTest, XdgMimeKnowsTheWorkbookType) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "xdg-utils or gio is not installed";
    install();
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    putFile((scratch() / "x.vx").string(), "workbook");
    const auto query = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdg-mime"), QStringList{QStringLiteral("query")} + arguments);
        // Waits up to 60 seconds for each query.
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(query({QStringLiteral("filetype"), qPath(scratch() / "x.vx")}),
              QStringLiteral("application/x-vexa-workbook"));
    EXPECT_EQ(query({QStringLiteral("default"), QStringLiteral("application/x-vexa-workbook")}),
              QStringLiteral("tovi.desktop"));
}

TEST_F(InstallerTest, FiltersHoldBinaryCopyForTheCommonKeyAndEachProfile) {
    makeProfiles({"1", "4"});
    const Recorded recorded = install();
    EXPECT_EQ(recorded.warnings, QStringList{kNoAppManager});
    for (const char* key :
         {"service/10/.vx", "profiles/1/3/Filters/.vx", "profiles/4/3/Filters/.vx"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(storedValue(key, "DefaultExport"), stored("Binary Copy"));
        EXPECT_EQ(storedValue(key, "DefaultImport"), stored("Binary Copy"));
        EXPECT_EQ(storedValue(key, ""), stored("Binary Copy"));
        // InstalledFilters holds an empty text, which is a lone terminator.
        EXPECT_EQ(storedValue(fs::path(key) / "InstalledFilters", ""), stored(""));
    }
}

// The store's calls in order: the app manager's key (1, missing), the two class keys (2 to
// 7: open, write, close each), then the export direction's open of the common key (8).
TEST_F(InstallerTest, AFailedExportStillRegistersTheImport) {
    // Call 8 fails. The import direction runs later, so its values must still be written.
    sync::failNthCall(8);
    const Recorded recorded = install();
    EXPECT_EQ(recorded.warnings,
              (QStringList{kNoAppManager, QStringLiteral(".vx registration failed (Error #45d)")}));
    // The failed export leaves no DefaultExport value file at all.
    EXPECT_EQ(storedValue("service/10/.vx", "DefaultExport"), "<none>");
    EXPECT_EQ(storedValue("service/10/.vx", "DefaultImport"), stored("Binary Copy"));
    EXPECT_EQ(storedValue("service/10/.vx", ""), stored("Binary Copy"));
}

TEST_F(InstallerTest, TheAppManagerGetsTheAbsoluteDescriptionPath) {
    // Records an app manager path in the store, so install starts it instead of warning.
    ASSERT_EQ(setup::registerAppManager(QStringLiteral("/opt/appmgr")), 0);
    // The current folder moves to the scratch folder; the argument must still be the absolute
    // path. TearDown restores the folder.
    ASSERT_TRUE(QDir::setCurrent(qPath(home().parent_path())));
    const Recorded recorded = install();
    EXPECT_TRUE(recorded.warnings.isEmpty());
    ASSERT_EQ(recorded.starts.size(), 1u);
    EXPECT_EQ(recorded.starts[0],
              (QStringList{QStringLiteral("/opt/appmgr"), qPath(installerFolder() / "tovi.ini")}));
}

// A real program started from another folder receives the path as one argument.
TEST_F(InstallerTest, AStartedAppManagerReceivesTheDescriptionPath) {
    const fs::path script = scratch() / "appmgr";
    const fs::path arguments = scratch() / "arguments";
    // The script writes its argument count and each argument, one per line, to a .part file and
    // then renames it. The result file therefore appears only when complete.
    putFile(script.string(),
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" '" +
                arguments.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_EQ(setup::registerAppManager(qPath(script)), 0);
    const fs::path elsewhere = scratch() / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_TRUE(QDir::setCurrent(qPath(elsewhere)));

    Recorded recorded;
    setup::InstallerHost host = hostFor(recorded);
    host.start = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    setup::install(qPath(installerFolder()), host);
    // Polls for up to 600 × 50 ms, that is 30 seconds, because the program runs detached.
    for (int wait = 0; wait < 600 && !fs::exists(arguments); ++wait)
        QThread::msleep(50);
    // A count of 1 shows that the path, blank and all, arrived as one argument.
    EXPECT_EQ(fileText(arguments.string()),
              "1\n" + (installerFolder() / "tovi.ini").string() + "\n");
}

TEST_F(InstallerTest, AMissingLicenceFileStopsBeforeTheDialog) {
    fs::remove(installerFolder() / "warranty.txt");
    const Recorded recorded = install();
    // The agreement is never shown when a text cannot be read.
    EXPECT_EQ(recorded.agreementsShown, 0);
    EXPECT_EQ(recorded.warnings,
              QStringList{QStringLiteral(
                  "The licence agreement could not be read: warranty.txt (Error #2)")});
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(InstallerTest, AnUnusableConfigFolderGivesTheWarningsAndTheDesktopStillLearns) {
    // With config a plain file, every store step fails with error 0x14, yet XDG_DATA_HOME is a
    // separate folder.
    putFile(config().string(), "a file, not a folder");
    const Recorded recorded = install();
    EXPECT_EQ(recorded.warnings,
              (QStringList{QStringLiteral("CEAppMgr.exe not found (Error #14)"),
                           QStringLiteral(".vx registration failed (Error #14)"),
                           QStringLiteral(".vx registration failed (Error #14)")}));
    // Both class key steps are still logged after their failures.
    EXPECT_EQ(recorded.log.filter(QStringLiteral("class key")).size(), 2);
    // The desktop entry is still written, since it lives under the data folder.
    EXPECT_TRUE(fs::is_regular_file(data() / "applications/tovi.desktop"));
}

// Damaged stores: each gives the warnings of the failed steps, and every other step runs.
TEST_F(InstallerTest, DamagedStoresGiveWarnings) {
    const fs::path appManager =
        "machine/Software/Microsoft/Windows/CurrentVersion/App Paths/CEAppMgr.exe";
    struct Case {
        const char* name;
        std::function<void()> damage;
        QStringList warnings;
    };
    const Case cases[] = {
        {"app manager path longer than its buffer",
         [&] {
             fs::create_directories(store() / appManager);
             // A 300-byte path exceeds the reader's buffer, giving error 234, shown as ea.
             putFile((store() / appManager / "=").string(), std::string(300, 'x'));
         },
         {QStringLiteral("CEAppMgr.exe not found (Error #ea)")}},
        {"app manager key is a file",
         [&] {
             fs::create_directories(store() / appManager.parent_path());
             putFile((store() / appManager).string(), "");
         },
         {QStringLiteral("CEAppMgr.exe not found (Error #14)")}},
        {"profile without its service key",
         [&] { fs::create_directories(store() / "profiles/5"); },
         {kNoAppManager, QStringLiteral(".vx registration failed (Error #2)"),
          QStringLiteral(".vx registration failed (Error #2)")}},
        {"common filter key is a file",
         [&] {
             fs::create_directories(store() / "service/10");
             putFile((store() / "service/10/.vx").string(), "");
         },
         {kNoAppManager, QStringLiteral(".vx registration failed (Error #14)"),
          QStringLiteral(".vx registration failed (Error #14)")}},
    };
    // Each case removes the whole config folder first, so each damage is tested alone on an empty
    // store.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(config());
        c.damage();
        EXPECT_EQ(install().warnings, c.warnings);
        // In every case the class key is still registered.
        EXPECT_EQ(storedValue("classes/.vx", ""), stored("vxfile"));
    }
}

TEST_F(InstallerTest, AnAppManagerPathOfAnyBytesIsCutAtItsTerminator) {
    const fs::path key =
        store() / "machine/Software/Microsoft/Windows/CurrentVersion/App Paths/CEAppMgr.exe";
    fs::create_directories(key);
    // Eight bytes, including a non-UTF-8 byte and a control byte, followed by a zero and trailing
    // bytes.
    putFile((key / "=").string(), std::string("/bin/a\xff\x01", 8) + std::string("\0rest", 5));
    const Recorded recorded = install();
    EXPECT_TRUE(recorded.warnings.isEmpty());
    ASSERT_EQ(recorded.starts.size(), 1u);
    // The program is the eight bytes before the zero, decoded as a file name; the bytes after the
    // terminator are dropped.
    EXPECT_EQ(recorded.starts[0][0], QFile::decodeName(QByteArray("/bin/a\xff\x01", 8)));
}

TEST(WarningText, NumbersInHexadecimal) {
    EXPECT_EQ(setup::warningText(QStringLiteral("m"), 0), QStringLiteral("m (Error #0)"));
    EXPECT_EQ(setup::warningText(QStringLiteral("m"), 234), QStringLiteral("m (Error #ea)"));
    // A negative code prints as its 32-bit two's complement.
    EXPECT_EQ(setup::warningText(QStringLiteral("m"), -1), QStringLiteral("m (Error #ffffffff)"));
}

} // namespace
} // namespace vexa::test
