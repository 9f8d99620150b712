/*
 * Builds the shell's main window through createMainWindow with a QtHost and waits until it is
 * exposed. It then checks that the object name and the title are both Tovi when no document is
 * open.
 */
#include "shell/application.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Application, MainWindowIsTitledToviWithoutADocument) {
    vexa::shell::QtHost host;
    const auto window = vexa::shell::createMainWindow(host);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->objectName(), QStringLiteral("Tovi"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovi"));
}

} // namespace
