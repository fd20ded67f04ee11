#pragma once
// Window tests on a screen of the smallest size the program supports: an offscreen screen of 1366×768 pixels
// at 96 dpi, and pictures of the windows in the build folder's "screenshots" folder.

#include <QApplication>
#include <QDir>
#include <QSize>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

namespace screentest {

constexpr QSize kScreen(1366, 768);

// Saves a picture of a window as name.png; the file's path, empty when it could not be written.
inline QString save(QWidget& window, const QString& name) {
    const QDir dir(QStringLiteral(MX9_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    return window.grab().save(path) ? path : QString();
}

// The main function of such a test: runs the test object of type T on the offscreen screen.
template <typename T> int runOnScreen(int argc, char** argv) {
    QTemporaryFile config(QDir::temp().filePath(QStringLiteral("mx9-screen-XXXXXX.json")));
    if (!config.open())
        return 1;
    config.write(
        QStringLiteral(R"({"screens": [{"name": "Screen1366", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(kScreen.width())
            .arg(kScreen.height())
            .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    T test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace screentest
