// VKXMX9: the desktop program for the older gas-measuring instruments and their measurement database.
#include "AppFolders.h"
#include "FamilyReadouts.h"
#include "ReadoutRegistry.h"
#include "ShownLanguage.h"
#include "SingleInstance.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "UpdateChecker.h"
#include "WindowUi.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <typeinfo>

namespace {

// The last line of defence: an error that a handler let through is said instead of ending the program. A
// database that cannot be reached is said in words the user can act on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    TfrmDatenModul* dataModule = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DatabaseError& e) {
            if (dataModule && dataModule->checkServer() != TfrmDatenModul::ServerState::Connected)
                QtWindowUi::instance().showProblem(TfrmDatenModul::serverUnreachableText(), exceptionText(e));
            else
                QtWindowUi::instance().showException(e.className(), e.message());
        } catch (const std::exception& e) {
            QtWindowUi::instance().showException(QString::fromLatin1(typeid(e).name()),
                                                 QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VKXMX9"));

    // Only one program per settings folder: checked before any database is opened, so a second start never
    // touches (or migrates) the database of the running one. It hands over and ends quietly.
    AppFolders::ensureSettingsFolder();
    SingleInstance instance(AppFolders::settingsFolder());
    if (!instance.claim(QApplication::arguments()))
        return 0;

    QtWindowUi& ui = QtWindowUi::instance();
    TfrmDatenModul dataModule(&ui);
    app.dataModule = &dataModule;
    const auto noDataModule = qScopeGuard([&app] { app.dataModule = nullptr; });
    dataModule.DataModuleCreate();
    // Dates and numbers as the language shown writes them.
    QLocale::setDefault(shownLocale());
    if (dataModule.TerminateRequested)
        return 1;

    // Read-out windows of the device families.
    ReadoutRegistry readouts;
    registerFamilyReadouts(readouts);

    // Its messages, questions, file dialogs and progress go through the main window, which it is given below.
    TFrmDVX_Datenmodul dvxDataModule;

    TfrmMain mainWindow(dataModule, readouts, ui, QApplication::arguments());
    mainWindow.setDvxDataModule(&dvxDataModule);
    UpdateChecker updateChecker(UpdateChecker::defaultUrl(), UpdateChecker::defaultSoftwareName());
    mainWindow.setUpdateChecker(&updateChecker);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &mainWindow, [&mainWindow] {
        mainWindow.setWindowState((mainWindow.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        mainWindow.show();
        mainWindow.raise();
        mainWindow.activateWindow();
    });
    mainWindow.FormCreate();
    // Maximized and centred; without a window manager the available screen area is taken as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    // This start could not reach a running program safely: the user learns why two may be running.
    if (!instance.warning().isEmpty())
        QTimer::singleShot(0, &mainWindow, [&ui, &instance] { ui.showMessage(instance.warning()); });
    // A file the program was started with (opened from the desktop) is taken once the window is up.
    QTimer::singleShot(0, &mainWindow,
                       [&mainWindow] { mainWindow.OeffneDateiArgumente(QApplication::arguments().mid(1)); });
    return QApplication::exec();
}
