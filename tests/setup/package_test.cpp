/*
 * Tests setup::installPackage, which reads the Forms entry of a description's [Package] section
 * and copies that folder's files into XDG_DATA_HOME/tovi/forms. The returned outcome has error 0
 * on success and lists the copied files in installed. Bad descriptions must fail before the forms
 * folder is created.
 */
#include "setup/package.h"

#include "setup_fixture.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

class PackageTest : public SetupTest {
protected:
    fs::path package() const { return scratch() / "package"; }
    fs::path description() const { return package() / "tovi.ini"; }
    fs::path forms() const { return data() / "tovi/forms"; }

    // The package always holds two forms, so a successful install lists two files.
    void makePackage(std::string_view ini) const {
        fs::create_directories(package() / "forms");
        putFile(description().string(), ini);
        putFile((package() / "forms/order.tvf").string(), "order form");
        putFile((package() / "forms/stock.tvf").string(), "stock form");
    }
};

TEST_F(PackageTest, TheShippedDescriptionNamesTheFormFolder) {
    fs::create_directories(package() / "forms");
    fs::copy_file(fs::path(VEXA_SETUP_DATA) / "tovi.ini", description());
    EXPECT_EQ(setup::installPackage(qPath(description())).error, 0);
}

TEST_F(PackageTest, CopiesEveryFormIntoTheUsersFormsFolder) {
    makePackage("[Package]\nForms=forms\n");
    fs::create_directories(forms());
    // An older copy already present must be overwritten.
    putFile((forms() / "order.tvf").string(), "old copy");
    const setup::PackageOutcome outcome = setup::installPackage(qPath(description()));
    EXPECT_EQ(outcome.error, 0) << outcome.message.toStdString();
    EXPECT_EQ(outcome.installed.size(), 2);
    EXPECT_EQ(fileText((forms() / "order.tvf").string()), "order form");
    EXPECT_EQ(fileText((forms() / "stock.tvf").string()), "stock form");
}

TEST_F(PackageTest, BadDescriptionsInstallNothing) {
    // The cases are an empty file, an empty Forms value, a parent step, a path back into the
    // package through a parent step, an absolute path and a folder that does not exist. The last
    // literal is passed as const char*, so only the bytes before its embedded zero are written.
    for (const char* ini :
         {"", "[Package]\nForms=\n", "[Package]\nForms=..\n", "[Package]\nForms=../package/forms\n",
          "[Package]\nForms=/etc\n", "[Package]\nForms=missing\n", "\xff\xfe[\0garbage"}) {
        fs::remove_all(package());
        makePackage(ini);
        EXPECT_NE(setup::installPackage(qPath(description())).error, 0) << ini;
        // The forms folder must not exist, so nothing was partly copied.
        EXPECT_FALSE(fs::exists(forms())) << ini;
    }
    // A description file that does not exist also fails.
    EXPECT_NE(setup::installPackage(qPath(scratch() / "nothing.ini")).error, 0);
}

} // namespace
} // namespace vexa::test
