// Every example form that `make run` shows opens in the main window under its name and paints
// its sheet with text. With VEXA_SCREENSHOT_DIR set, each window's picture is kept there as
// NAME.png for a person to look at.
#include "shell/main_window.h"

#include "shell_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace vexa::shell {
namespace {

// Pixels much darker than the grid lines and fills: glyphs, where text is drawn.
int darkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
    return count;
}

class ExampleFormsTest : public test::ShellTest {};

TEST_F(ExampleFormsTest, EachFormOpensUnderItsNameAndShowsItsText) {
    const QDir folder(QStringLiteral(VEXA_EXAMPLES_DIR));
    const QFileInfoList forms = folder.entryInfoList({QStringLiteral("*.tvf")}, QDir::Files);
    ASSERT_GE(forms.size(), 3) << "the build makes the example forms into " VEXA_EXAMPLES_DIR;
    const QString shots = qEnvironmentVariable("VEXA_SCREENSHOT_DIR");
    for (const QFileInfo& form : forms) {
        SCOPED_TRACE(form.fileName().toStdString());
        platform::HeadlessHost host; // tasks are not trusted: every question is cancelled
        MainWindow window(host);
        window.resize(640, 520);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.openDocument(form.absoluteFilePath()));
        QTest::qWait(50);
        EXPECT_EQ(window.windowTitle(), form.completeBaseName());
        const QImage picture = window.grab().toImage();
        EXPECT_GT(darkPixels(picture), 500);
        if (!shots.isEmpty())
            picture.save(shots + u'/' + form.completeBaseName() + QStringLiteral(".png"));
        engine::documentLock().release();
    }
}

} // namespace
} // namespace vexa::shell
