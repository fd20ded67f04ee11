// VKXMX9: the desktop program for the older gas-measuring instruments and their measurement database.
#include "AppFolders.h"
#include "FamilyReadouts.h"
#include "ReadoutRegistry.h"
#include "SingleInstance.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "UpdateChecker.h"
#include "WindowUi.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VKXMX9"));
    QApplication::setApplicationDisplayName(QStringLiteral("Valmor GmbH MX9"));

    // Only one program per settings folder: checked before any database is opened, so a second start never
    // touches (or migrates) the database of the running one. It hands over and ends quietly.
    AppFolders::ensureSettingsFolder();
    SingleInstance instance(AppFolders::settingsFolder());
    if (!instance.claim(QApplication::arguments()))
        return 0;

    QtWindowUi& ui = QtWindowUi::instance();
    TfrmDatenModul dataModule(&ui);
    dataModule.DataModuleCreate();
    if (dataModule.TerminateRequested)
        return 1;

    // Read-out windows of the device families.
    ReadoutRegistry readouts;
    registerFamilyReadouts(readouts);

    TfrmMain mainWindow(dataModule, readouts, ui, QApplication::arguments());
    // The DVX database beside the main database file (SET.INI may name another one). A DVX database that
    // cannot be opened is reported; the older devices' side works on.
    TFrmDVX_Datenmodul dvxDataModule;
    mainWindow.setDvxDataModule(&dvxDataModule);
    dvxDataModule.SetDatabaseFile(dataModule.DB_is_ClientServer
                                      ? dataModule.IniDateiPfad + QStringLiteral("/MX9.DVX")
                                      : TFrmDVX_Datenmodul::DvxDatabasePathFor(dataModule.DatabaseFileName));
    mainWindow.guarded([&dvxDataModule] { dvxDataModule.OpenDBConnection(); });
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
    return QApplication::exec();
}
