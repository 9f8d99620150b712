#include "shell/application.h"

#include "display/display.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <QApplication>

namespace vexa::shell {

void startEngine() {
    engine::start(display::systemLocaleSettings(), platform::systemClock());
}

std::unique_ptr<QMainWindow> createMainWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("Tovi"));
    window->setWindowTitle(QStringLiteral("Tovi"));
    return window;
}

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovi"));
    startEngine();
    const auto window = createMainWindow();
    window->show();
    return QApplication::exec();
}

} // namespace vexa::shell
