/*
 * Builds and refills the popup menus for reports, charts and measured-data exports of the current
 * device kind, and carries out their commands. The constructor creates each popup's fixed entries
 * (object names FEST*, DFEST*, EXP_FEST* and named separators). LadeMenuDruckenUndExport then adds
 * one action per stored template or export specification, marked with the "mx9FilledEntry"
 * property and owned by this object. Each handler runs through guarded, works on TemplateStore,
 * IniFile or MeasuredDataExport, and most handlers that change the store call refill so the menus
 * match it again. Dialog steps go through m_ui and through the function members set in the
 * constructor (saveFileName, showChartWindow, showPreview, showDesigner).
 */
#include "TemplateMenus.h"

#include "ChartData.h"
#include "DatabaseError.h"
#include "ExportWizard.h"
#include "IniFile.h"
#include "MeasuredDataExport.h"
#include "RecordCopy.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateStore.h"
#include "TfrmDatenModul.h"
#include "TfrmReportDesigner.h"
#include "TfrmReportPreview.h"
#include "WindowUi.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>

#include <memory>

namespace {

QString text(const char* source) {
    // Translated in the TfrmDatenModul context, so these texts share that context's translations.
    return QCoreApplication::translate("TfrmDatenModul", source);
}

// Adds an entry named by the template; its caption is used as the name, so no accelerator is added.
// The entry belongs to owner, not to the menu, so that emptying the menu from the entry's own handler never
// deletes the entry while it runs; owner deletes replaced entries later.
// Runs a command; database failures are shown, never passed on into the event loop.
void guarded(WindowUi& ui, const std::function<void()>& work) {
    // Only DatabaseError is caught here; any other exception passes on.
    try {
        work();
    } catch (const DatabaseError& e) {
        ui.showException(e.className(), e.message());
    }
}

QAction* addEntry(QMenu* menu, const QString& name, TemplateMenus* owner,
                  std::function<void(const QString&)> handler) {
    QString caption = name;
    // A single "&" would turn the next letter into a keyboard accelerator; doubled, it shows as
    // itself. Example: "A&B" is shown as "A&B".
    caption.replace(u'&', QStringLiteral("&&"));
    auto* a = new QAction(caption, owner);
    // The property is what dropEntries uses to find and delete these entries at the next refill.
    a->setProperty("mx9FilledEntry", true);
    menu->addAction(a);
    QObject::connect(a, &QAction::triggered, owner,
                     [owner, handler, name] { guarded(owner->ui(), [&] { handler(name); }); });
    return a;
}

QMenu* fixedSubmenu(QMenu* popup, const char* objectName, const QString& caption) {
    QMenu* m = popup->addMenu(caption);
    // The object name sits on the submenu's action, which is what removeFilledEntries checks.
    m->menuAction()->setObjectName(QLatin1String(objectName));
    return m;
}

QAction* fixedAction(QMenu* popup, const char* objectName, const QString& caption) {
    QAction* a = popup->addAction(caption);
    a->setObjectName(QLatin1String(objectName));
    return a;
}

// Removes the entries of a popup that a fill added: those whose name is shorter than 5 characters or does
// not begin with prefix (upper-cased).
void removeFilledEntries(QMenu* popup, const QString& prefix) {
    const QList<QAction*> actions = popup->actions();
    // The loop runs backwards over a copy of the action list, so removing actions does not disturb
    // it. Example with prefix "FEST": "FEST3" and the separator "FEST1" stay, while an unnamed
    // entry (length 0 < 5) goes.
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        const QString name = (*it)->objectName();
        if (name.size() < 5 || !name.toUpper().startsWith(prefix))
            popup->removeAction(*it);
    }
}

} // namespace

TemplateMenus::TemplateMenus(TfrmDatenModul& dm, WindowUi& ui, Frame frame, QWidget* parent)
    : QObject(parent), m_dm(dm), m_ui(ui), m_frame(std::move(frame)), m_parent(parent) {
    // Default for the export file dialogs; every export asks for its file name through this
    // member.
    saveFileName = [this](const QString& title, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(m_parent, title, proposed, filter);
    };
    showChartWindow = [](TFrmAnsichtMessung& w) {
        // The chart window opens maximized and modal, so LadeDiagramm returns only after it is
        // closed.
        w.setWindowState(Qt::WindowMaximized);
        w.exec();
    };
    showPreview = [](TfrmReportPreview& w) { w.exec(); };
    showDesigner = [](TfrmReportDesigner& w) { w.exec(); };

    // Fixed entries first. Every filled entry is appended after them, and after the named
    // separator "FEST1" in this popup.
    BerichtDrucken = new QMenu(parent);
    BerichtDrucken->setObjectName(QStringLiteral("BerichtDrucken"));
    FEST2 = fixedAction(BerichtDrucken, "FEST2", tr("Neuer Report"));
    FEST6 = fixedSubmenu(BerichtDrucken, "FEST6", tr("Neuer Report von Vorlage"));
    FEST3 = fixedSubmenu(BerichtDrucken, "FEST3", tr("Report bearbeiten"));
    FEST4 = fixedSubmenu(BerichtDrucken, "FEST4", tr("Als Standardvorlage hinterlegen"));
    FEST7 = fixedSubmenu(BerichtDrucken, "FEST7", tr("Report exportieren"));
    FEST8 = fixedAction(BerichtDrucken, "FEST8", tr("Report importieren"));
    FEST5 = fixedSubmenu(BerichtDrucken, "FEST5", tr("Report löschen"));
    BerichtDrucken->addSeparator()->setObjectName(QStringLiteral("FEST1"));
    connect(FEST2, &QAction::triggered, this, [this] { guarded(m_ui, [this] { NeuerReportClick(); }); });
    connect(FEST8, &QAction::triggered, this, [this] { guarded(m_ui, [this] { ReportImportieren(); }); });

    Grafik = new QMenu(parent);
    Grafik->setObjectName(QStringLiteral("Grafik"));
    DFEST5 = fixedSubmenu(Grafik, "DFEST5", tr("Neues Diagramm von Vorlage"));
    DFEST3 = fixedSubmenu(Grafik, "DFEST3", tr("Als Standardvorlage hinterlegen"));
    DFEST2 = fixedSubmenu(Grafik, "DFEST2", tr("Diagramm exportieren"));
    DFEST1 = fixedAction(Grafik, "DFEST1", tr("Diagramm importieren"));
    DFEST4 = fixedSubmenu(Grafik, "DFEST4", tr("Diagramm löschen"));
    Grafik->addSeparator()->setObjectName(QStringLiteral("DFEST0"));
    connect(DFEST1, &QAction::triggered, this, [this] { guarded(m_ui, [this] { TEEImportieren(); }); });

    PopupMenuExport = new QMenu(parent);
    PopupMenuExport->setObjectName(QStringLiteral("PopupMenuExport"));
    EXP_FEST1 = fixedAction(PopupMenuExport, "EXP_FEST1", tr("Neuer Export"));
    connect(EXP_FEST1, &QAction::triggered, this, [this] { guarded(m_ui, [this] { NeuerExport(); }); });
    PopupMenuExport->addSeparator()->setObjectName(QStringLiteral("MenuItem1"));
    EXP_FEST2 = fixedSubmenu(PopupMenuExport, "EXP_FEST2", tr("Als Standard hinterlegen"));
    // N4 marks where the export entries start: at each refill every action after it is removed.
    N4 = PopupMenuExport->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
}

QString TemplateMenus::deviceKey() const {
    // Without a current device type the key is empty.
    return m_dm.Geraet->AktGeraeteTyp ? m_dm.Geraet->AktGeraeteTyp->Name_internal() : QString();
}

QString TemplateMenus::publicName() const {
    return m_dm.Geraet->AktGeraeteTyp ? m_dm.Geraet->AktGeraeteTyp->Name_public() : QString();
}

void TemplateMenus::refill() {
    // A DatabaseError while rebuilding is shown and leaves the menus as far as they were rebuilt.
    guarded(m_ui, [this] { LadeMenuDruckenUndExport(); });
}

void TemplateMenus::dropEntries(const QList<QMenu*>& menus) {
    for (QMenu* m : menus)
        for (QAction* a : m->actions())
            if (a->property("mx9FilledEntry").toBool()) {
                m->removeAction(a);
                // Deletion is deferred, so an entry whose own handler started the refill is not
                // destroyed while that handler runs; it is deleted only once no widget holds it.
                if (a->associatedObjects().isEmpty())
                    a->deleteLater();
            }
}

void TemplateMenus::LadeMenuGrafik() {
    // Filled entries are dropped first and then everything but the fixed DFEST* entries is
    // removed, so the refill starts from the constructor's layout.
    dropEntries({DFEST5, DFEST3, DFEST2, DFEST4, Grafik});
    removeFilledEntries(Grafik, QStringLiteral("DFES"));
    const TemplateStore charts(m_dm, deviceKey(), TemplateStore::Kind::Chart);
    // Each chart name gets five entries: export, set as default, delete, copy, and open, the last
    // directly in Grafik.
    for (const QString& name : charts.names()) {
        addEntry(DFEST2, name, this, [this](const QString& n) { TEEExportieren(n); });
        addEntry(DFEST3, name, this, [this](const QString& n) { TEEVorlage(n); });
        addEntry(DFEST4, name, this, [this](const QString& n) { TEELoeschen(n); });
        addEntry(DFEST5, name, this, [this](const QString& n) { TEEKopieren(n); });
        addEntry(Grafik, name, this, [this](const QString& n) { LadeDiagramm(n); });
    }
}

void TemplateMenus::LadeMenuDruckenUndExport() {
    // The chart menu is rebuilt with every refill of the report and export menus.
    LadeMenuGrafik();
    dropEntries({FEST3, FEST4, FEST5, FEST6, FEST7, BerichtDrucken, PopupMenuExport, EXP_FEST2});
    removeFilledEntries(BerichtDrucken, QStringLiteral("FEST"));
    const TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    // Which names appear in which report submenu is decided by TemplateMenuEntries::build from the
    // names, ini path, device key and editor mode.
    const TemplateMenuEntries e = TemplateMenuEntries::build(
        reports.names(), {}, m_dm.IniDateiPfad, deviceKey(), TemplateRules::runsAsReportEditor());
    for (const QString& name : e.exportTo)
        addEntry(FEST7, name, this, [this](const QString& n) { ReportExportieren(n); });
    for (const QString& name : e.copy)
        addEntry(FEST6, name, this, [this](const QString& n) { ReportKopieren(n); });
    for (const QString& name : e.print)
        addEntry(BerichtDrucken, name, this, [this](const QString& n) { Drucken(n); });
    for (const QString& name : e.edit)
        addEntry(FEST3, name, this, [this](const QString& n) { ReportEditieren(n); });
    for (const QString& name : e.setDefault)
        addEntry(FEST4, name, this, [this](const QString& n) { Vorlage(n); });
    for (const QString& name : e.remove)
        addEntry(FEST5, name, this, [this](const QString& n) { Loeschen(n); });

    const QList<QAction*> actions = PopupMenuExport->actions();
    // Removes anything still after N4 that dropEntries did not remove.
    for (qsizetype i = actions.indexOf(N4) + 1; i < actions.size(); ++i)
        PopupMenuExport->removeAction(actions[i]);
    // Each export specification gets a run entry and a set-as-default entry, the latter calling
    // ExportMessdaten with asDefault true.
    for (const QString& name : e.exportSpecs) {
        addEntry(PopupMenuExport, name, this, [this](const QString& n) { ExportMessdaten(n); });
        addEntry(EXP_FEST2, name, this, [this](const QString& n) { ExportMessdaten(n, true); });
    }
}

// Turns the store's name check into true or a message. emptyAllowed lets an empty name pass; chart
// imports and copies allow it, report names never.
bool TemplateMenus::nameUsable(const TemplateStore& store, const QString& name, bool emptyAllowed) {
    const bool chart = store.kind() == TemplateStore::Kind::Chart;
    switch (store.checkNewName(name)) {
    case TemplateStore::NameCheck::Ok:
        return true;
    case TemplateStore::NameCheck::Empty:
        if (emptyAllowed)
            return true;
        m_ui.showMessage(text("Fehler: ") + u' ' + text(chart ? "Diagramm Name:" : "Report Name:") + u' ' +
                         name);
        return false;
    case TemplateStore::NameCheck::Exists:
        m_ui.showMessage(chart ? text("Ein Diagramm mit diesem Namen ist bereits vorhanden.")
                               : text("Ein Bericht mit diesem Namen ist bereits vorhanden."));
        return false;
    case TemplateStore::NameCheck::Reserved:
        m_ui.showMessage(text("Namen, die mit \"SYS\" beginnen, sind den Systemvorlagen vorbehalten."));
        return false;
    }
    // Reached only for a check result that is not one of the four cases above.
    return false;
}

void TemplateMenus::NeuerReportClick() {
    TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    const std::optional<QString> name = m_ui.askText(m_parent, text("Report Name"), text("Report Name:"));
    // A cancelled name dialog skips creation but still refills the menus; a rejected name returns
    // without refilling.
    if (name) {
        if (!nameUsable(reports, *name, false))
            return;
        // A new template starts with one empty page holding a band for the measurement.
        ReportTemplate blank;
        blank.title = *name;
        blank.pages << ReportTemplate::Page{};
        // The new template is stored before the designer opens, so design finds it by name.
        blank.pages[0].bands << ReportTemplate::Band::of(ReportTemplate::Band::Kind::MasterData, "Data", 40);
        reports.add(*name, blank.toBlob());
        design(*name);
    }
    refill();
}

void TemplateMenus::ReportKopieren(const QString& source) {
    TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    const std::optional<QString> name = m_ui.askText(m_parent, text("Report Name"), text("Report Name:"));
    if (name) {
        if (!nameUsable(reports, *name, false))
            return;
        // The designer opens only when the copy succeeded.
        if (reports.copy(source, *name))
            design(*name);
    }
    refill();
}

void TemplateMenus::ReportImportieren() {
    const QString file = m_ui.getOpenFileName(m_parent, text("Importiere Report") + u' ' + publicName(), {},
                                              QStringLiteral("Reports (*.fr3 *.json);;* (*)"));
    if (file.isEmpty())
        return;
    const std::optional<QString> name =
        m_ui.askText(m_parent, text("Importiere Report für") + u' ' + publicName(),
                     text("Name des Reports (") + QFileInfo(file).fileName() + u')');
    if (!name)
        return;
    TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    if (!nameUsable(reports, *name, false))
        return;
    QString error;
    // An import failure is shown as EFOpenError with the store's reason; the menus are refilled
    // either way.
    if (!reports.importFrom(file, *name, &error))
        m_ui.showException(QStringLiteral("EFOpenError"), error);
    refill();
}

void TemplateMenus::ReportExportieren(const QString& name) {
    TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    // Only an existing template is exported; the file dialog proposes the template's name.
    if (!reports.find(name))
        return;
    const QString file = saveFileName(text("Export Bericht") + publicName(), name,
                                      QStringLiteral("Reports (*.fr3 *.json);;* (*)"));
    QString error;
    if (!file.isEmpty() && !reports.exportTo(name, file, &error))
        m_ui.showException(QStringLiteral("EFCreateError"), error);
}

void TemplateMenus::Loeschen(const QString& name) {
    TemplateStore reports(m_dm, deviceKey(), TemplateStore::Kind::Report);
    // Nothing is removed unless the template exists and the user confirms; the menus are refilled
    // in every case.
    if (reports.find(name) && m_ui.askDelete(text("Report \"") + name + text("\" löschen?")))
        reports.remove(name);
    refill();
}

void TemplateMenus::Vorlage(const QString& name) {
    if (!m_ui.askYesNo(text("Report als Standardvorlage hinterlegen?")))
        return;
    // The default report is stored under [DefaultPrint], keyed by device key and the current row's
    // MenuNumber.
    IniFile(m_dm.IniDateiFileName)
        .writeString(QStringLiteral("DefaultPrint"),
                     TemplateRules::defaultPrintKey(
                         deviceKey(), m_frame.currentValue(QStringLiteral("MenuNumber")).toInt()),
                     name);
}

void TemplateMenus::LadeDiagramm(const QString& name) {
    QString chart = name;
    // Without a name the default chart comes from [CHART] of the ini file, keyed by the row's Type
    // and MenuNumber. "noChart" is returned when none is set, and FormShow then uses the first
    // chart.
    if (chart.isEmpty())
        chart = IniFile(m_dm.IniDateiFileName)
                    .readString(QStringLiteral("CHART"),
                                TemplateRules::defaultChartKey(
                                    m_frame.currentValue(QStringLiteral("Type")).toString(),
                                    m_frame.currentValue(QStringLiteral("MenuNumber")).toInt()),
                                QStringLiteral("noChart"));
    const QList<qint64> selected = m_frame.selectedKeys();
    const qint64 current = m_frame.currentKey();
    // At most five measurements, one per sample table Messdaten0..4.
    if (selected.size() > 5) {
        m_ui.showMessage(ChartData::tooManyMessage());
        return;
    }
    // A single selected row or none needs a current row; otherwise there is nothing to show.
    if (selected.size() < 2 && current < 0)
        return;
    ChartData::loadSelection(m_dm, selected, current);
    TFrmAnsichtMessung window(m_dm, deviceKey(), &m_ui, m_parent);
    // After a multiple selection the last selected row is the current one.
    QString serial = m_frame.currentValue(QStringLiteral("SerialNo")).toString();
    if (selected.size() >= 2) {
        // The serial number comes from the Data row whose IntIncNo is the last selected key; if it
        // cannot be loaded, the current row's serial stays.
        SqlRow last(m_dm, QStringLiteral("Data"));
        if (last.load(QStringLiteral("IntIncNo"), selected.last()))
            serial = last.value(u"SerialNo").toString();
    }
    window.SerialNr = serial;
    // Statistics and cursor values are only shown for the dtDRUCKLOGGER device type.
    window.ShowInfo = m_dm.Geraet->AktGeraeteTyp &&
                      m_dm.Geraet->AktGeraeteTyp->DeviceType() == TVkxDeviceType_general::dtDRUCKLOGGER;
    window.aktChart = chart;
    // FormShow must run before the window is shown, so the chart is loaded by the time it appears.
    window.FormShow();
    showChartWindow(window);
}

void TemplateMenus::TEEImportieren() {
    const QString file = m_ui.getOpenFileName(m_parent, text("Importiere Diagramm") + u' ' + publicName(), {},
                                              QStringLiteral("Charts (*.TEE *.json);;* (*)"));
    if (file.isEmpty())
        return;
    const std::optional<QString> name =
        m_ui.askText(m_parent, text("Importiere Diagramm für") + u' ' + publicName(),
                     text("Name des Diagramms (") + QFileInfo(file).fileName() + u')');
    if (!name)
        return;
    TemplateStore charts(m_dm, deviceKey(), TemplateStore::Kind::Chart);
    // A chart import accepts an empty name; only an existing, reserved or otherwise refused name
    // stops it.
    if (!nameUsable(charts, *name, true))
        return;
    QString error;
    if (!charts.importFrom(file, *name, &error))
        m_ui.showException(QStringLiteral("EFOpenError"), error);
    refill();
}

void TemplateMenus::TEEExportieren(const QString& name) {
    TemplateStore charts(m_dm, deviceKey(), TemplateStore::Kind::Chart);
    if (!charts.find(name))
        return;
    const QString file = saveFileName(text("Export Diagramm") + publicName(), name,
                                      QStringLiteral("Chart (*.TEE *.json);;* (*)"));
    QString error;
    // An empty file name means the dialog was cancelled; only a failed write is reported.
    if (!file.isEmpty() && !charts.exportTo(name, file, &error))
        m_ui.showException(QStringLiteral("EFCreateError"), error);
}

void TemplateMenus::TEEKopieren(const QString& source) {
    TemplateStore charts(m_dm, deviceKey(), TemplateStore::Kind::Chart);
    const std::optional<QString> name = m_ui.askText(m_parent, text("Diagramm Name"), text("Diagramm Name:"));
    if (!name || !nameUsable(charts, *name, true))
        return;
    // The copied chart opens at once; the menus are refilled after its window closes.
    if (charts.copy(source, *name))
        LadeDiagramm(*name);
    refill();
}

void TemplateMenus::TEELoeschen(const QString& name) {
    // System charts are refused before the store is opened or the user is asked.
    if (!TemplateRules::chartDeletable(name)) {
        m_ui.showMessage(text("Systemdiagramme können nicht gelöscht werden!"));
        return;
    }
    TemplateStore charts(m_dm, deviceKey(), TemplateStore::Kind::Chart);
    if (charts.find(name) && m_ui.askDelete(text("Diagramm \"") + name + text("\" löschen?")))
        charts.remove(name);
    refill();
}

void TemplateMenus::TEEVorlage(const QString& name) {
    if (!m_ui.askYesNo(text("Diagramm als Standardvorlage hinterlegen?")))
        return;
    // The default chart is written under [CHART], keyed by device key and the current row's
    // MenuNumber.
    IniFile(m_dm.IniDateiFileName)
        .writeString(QStringLiteral("CHART"),
                     TemplateRules::defaultChartKey(
                         deviceKey(), m_frame.currentValue(QStringLiteral("MenuNumber")).toInt()),
                     name);
}

void TemplateMenus::Drucken(const QString& name) {
    const std::optional<TemplateStore::Row> row =
        TemplateStore(m_dm, deviceKey(), TemplateStore::Kind::Report).find(name);
    if (!row) {
        m_ui.showMessage(text("Bericht \"") + name + text("\" nicht gefunden."));
        return;
    }
    QString error;
    std::optional<ReportTemplate> report = ReportTemplate::fromBlob(row->report, &error);
    if (!report) {
        m_ui.showMessage(error);
        return;
    }
    // Parts of the template that cannot be carried over are reported, and printing goes on without
    // them.
    if (const QString left = notCarriedMessage(name, report->notCarried); !left.isEmpty())
        m_ui.showMessage(left);
    if (TemplateRules::isSystemName(name))
        report->translateSystemTexts();
    QList<qint64> keys = m_frame.selectedKeys();
    // A selection of fewer than two rows prints the current row only.
    if (keys.size() < 2) {
        const qint64 current = m_frame.currentKey();
        if (current < 0)
            return;
        keys = {current};
    }
    std::unique_ptr<QProgressDialog> progress;
    // The progress box is only made for several measurements.
    if (keys.size() >= 2) {
        progress = std::make_unique<QProgressDialog>(tr("Drucken..."), tr("Abbrechen"), 0, int(keys.size()),
                                                     m_parent);
        progress->setObjectName(QStringLiteral("PrintProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    for (int i = 0; i < keys.size(); ++i) {
        if (progress) {
            // A cancel is checked before each measurement, so the preview already open finishes
            // first.
            if (progress->wasCanceled())
                break;
            // Example: three keys set the values 1, 2 and 3 as each preview opens.
            progress->setValue(i + 1);
        }
        TfrmReportPreview preview(name, *report, ReportData::load(m_dm, keys[i]), m_parent);
        // Each measurement gets its own preview, shown one after another through showPreview.
        showPreview(preview);
    }
}

std::optional<std::pair<QString, ReportTemplate>> TemplateMenus::defaultReport() {
    const QString name = TemplateRules::defaultReportName(
        m_dm.IniDateiFileName, deviceKey(), m_frame.currentValue(QStringLiteral("MenuNumber")).toInt());
    const std::optional<TemplateStore::Row> row =
        name == QLatin1String("NOREPORT")
            ? std::nullopt
            : TemplateStore(m_dm, deviceKey(), TemplateStore::Kind::Report).find(name);
    if (!row) {
        m_ui.showMessage(
            QCoreApplication::translate("TFrame_all", "Kein Standardreport für diesen Messungstypen hinterlegt."));
        return std::nullopt;
    }
    QString error;
    std::optional<ReportTemplate> report = ReportTemplate::fromBlob(row->report, &error);
    if (!report) {
        m_ui.showMessage(error);
        return std::nullopt;
    }
    if (const QString left = notCarriedMessage(name, report->notCarried); !left.isEmpty())
        m_ui.showMessage(left);
    if (TemplateRules::isSystemName(name))
        report->translateSystemTexts();
    // Gives the template name together with the readable, translated template; callers get nothing
    // once a message has been shown.
    return std::make_pair(name, std::move(*report));
}

void TemplateMenus::printDefault() {
    const qint64 current = m_frame.currentKey();
    // Only the current row is printed, and without one nothing happens, not even the
    // default-report lookup.
    if (current < 0)
        return;
    const auto report = defaultReport();
    if (!report)
        return;
    TfrmReportPreview preview(report->first, report->second, ReportData::load(m_dm, current), m_parent);
    showPreview(preview);
}

void TemplateMenus::exportDefaultPdf() {
    QList<qint64> keys = m_frame.selectedKeys();
    // An empty selection falls back to the current row; with neither, nothing is exported.
    if (keys.isEmpty()) {
        const qint64 current = m_frame.currentKey();
        if (current < 0)
            return;
        keys = {current};
    }
    const auto report = defaultReport();
    if (!report)
        return;
    // The folder dialog starts in the ini folder; cancelling ends the export.
    const QString folder = m_ui.chooseFolder(m_parent, tr("PDF-Dateien speichern in"), m_dm.IniDateiPfad);
    if (folder.isEmpty())
        return;
    QProgressDialog progress(tr("Exportiere..."), tr("Abbrechen"), 0, int(keys.size()), m_parent);
    progress.setObjectName(QStringLiteral("PdfProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const ReportPrintResult result =
        printMeasurementsToPdf(m_dm, report->first, report->second, keys, folder, [&progress](int done, int total) {
            // The maximum is at least 1, so a total of 0 does not give a 0..0 range. Returning
            // false stops the export once the user cancels.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    if (!result.error.isEmpty())
        m_ui.showException(QStringLiteral("EFCreateError"), result.error);
}

void TemplateMenus::ExportMessdaten(const QString& name, bool asDefault) {
    const int menuNumber = m_frame.currentValue(QStringLiteral("MenuNumber")).toInt();
    // The default is stored before any check, so it is kept even when no row is current.
    if (asDefault)
        MeasuredDataExport::setDefaultName(m_dm, deviceKey(), menuNumber, name);
    // The export writes the current row's measurement; a kind without an export says so first.
    const qint64 current = m_frame.currentKey();
    // "NOEXPORT" is passed on even without a current row, so ExportMessdaten can say that no
    // export is set.
    if (current < 0 && name != QLatin1String("NOEXPORT")) {
        m_ui.showMessage(tr("Keine Messung gewählt: exportiert wird die Messung der aktuellen Zeile."));
        return;
    }
    // The progress box exists only while rows are written: made earlier, it would show itself on its own
    // timer during a message or question and stay open after them.
    std::unique_ptr<QProgressDialog> progress;
    MeasuredDataExport::Run run;
    // Questions, clipboard and progress of the run all go through these callbacks, so the export
    // itself shows no dialog.
    run.confirmOverwrite = [this](const QString& q) { return m_ui.askYesNo(q); };
    run.clipboard = [](const QString& t) { QApplication::clipboard()->setText(t); };
    run.progress = [this, &progress](int done, int total) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(tr("Exportiere..."), tr("Abbrechen"), 0, 100, m_parent);
            progress->setObjectName(QStringLiteral("ExportProgress"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
        progress->setMaximum(std::max(total, 1));
        progress->setValue(done);
        return !progress->wasCanceled();
    };
    QString error;
    const MeasuredDataExport::Outcome outcome =
        MeasuredDataExport::ExportMessdaten(m_dm, deviceKey(), name, current, run, &error);
    // The cancel state is read before the box is destroyed; afterwards it can no longer be asked.
    const bool cancelled = progress && progress->wasCanceled();
    progress.reset();
    // A failure is said with the warning icon (its reason names the file); the user's own cancel is a note.
    if (outcome == MeasuredDataExport::Outcome::Failed && !error.isEmpty() && cancelled)
        m_ui.showMessage(error);
    else if (outcome == MeasuredDataExport::Outcome::Failed && !error.isEmpty())
        m_ui.showProblem(error, {});
    else if (outcome == MeasuredDataExport::Outcome::Written && !run.written.isEmpty())
        m_ui.showMessage(text("Der Datenexport in die Datei %1 wurde erfolgreich beendet.")
                             .arg(QDir::toNativeSeparators(run.written)) +
                         (run.changes.isEmpty() ? QString() : QStringLiteral("\n\n") + run.changes));
    else if (outcome == MeasuredDataExport::Outcome::Written && !run.writtenTable.isEmpty())
        m_ui.showMessage(
            text("Der Datenexport in die Tabelle %1 der Datenquelle %2 wurde erfolgreich beendet.")
                .arg(run.writtenTable, run.writtenDataSource));
    else if (outcome == MeasuredDataExport::Outcome::Written && !run.changes.isEmpty())
        // The clipboard holds the rows; what a pasting program will split is said.
        m_ui.showMessage(run.changes);
}

void TemplateMenus::runDefaultExport() {
    ExportMessdaten(MeasuredDataExport::defaultName(
        m_dm, deviceKey(), m_frame.currentValue(QStringLiteral("MenuNumber")).toInt()));
}

void TemplateMenus::NeuerExport() {
    // The wizard works on the current measurement's first sample series; the run the user set up is then
    // saved under a name as a specification of this device kind.
    m_dm.Readout.MakeMemoryTables();
    // The wizard always gets fresh memory tables; without a current row they stay empty.
    if (const qint64 current = m_frame.currentKey(); current >= 0)
        m_dm.Readout.LoadMessTable(m_dm, current);
    ExportSpecification preset;
    // The target file is proposed as Export.txt in the ini folder.
    preset.targetFile = QDir(m_dm.IniDateiPfad).filePath(QStringLiteral("Export.txt"));
    ExportWizard wizard(m_dm.Readout.Messdaten(0), m_ui, m_dm.IniDateiPfad, deviceKey(), preset, m_parent);
    if (wizard.exec() != QDialog::Accepted)
        return;
    // The name given in the wizard ("Vorgabe speichern unter") is the run's name: one name, one menu entry.
    // Only a run without one is asked for a name.
    std::optional<QString> name = wizard.edSpecificationName->text().trimmed();
    if (name->isEmpty())
        name = m_ui.askText(m_parent, text("Exportlauf abspeichern"), text("Exportlauf abspeichern als:"));
    if (!name)
        return;
    const QString specFile = MeasuredDataExport::specificationFile(m_dm.IniDateiPfad, *name, deviceKey());
    // An empty path means the name gave no specification file, and the user is told so.
    if (specFile.isEmpty()) {
        m_ui.showMessage(text("Fehler: ") + u' ' + text("Exportlauf abspeichern als:") + u' ' + *name);
        return;
    }
    QString error;
    if (!wizard.specification().save(specFile, &error))
        m_ui.showException(QStringLiteral("EFCreateError"), error);
    // Refilled even after a failed save.
    refill();
}

bool TemplateMenus::design(const QString& name) {
    // The key is taken once and captured by save, so the designer stores into the same device kind
    // it was opened for.
    const QString key = deviceKey();
    const std::optional<TemplateStore::Row> row =
        TemplateStore(m_dm, key, TemplateStore::Kind::Report).find(name);
    // False when the template is missing or unreadable, true once the designer has run.
    if (!row)
        return false;
    QString error;
    const std::optional<ReportTemplate> report = ReportTemplate::fromBlob(row->report, &error);
    if (!report) {
        m_ui.showMessage(error);
        return false;
    }
    if (const QString left = notCarriedMessage(name, report->notCarried); !left.isEmpty())
        m_ui.showMessage(left);
    // The designer shows the current measurement when there is one.
    std::optional<ReportData> data;
    if (const qint64 current = m_frame.currentKey(); current >= 0)
        data = ReportData::load(m_dm, current);
    TfrmReportDesigner designer(name, *report, std::move(data), m_parent);
    // The designer learns from the return value whether storing worked; database failures are
    // shown here and give false.
    designer.save = [this, key, name](const QByteArray& blob) {
        try {
            TemplateStore(m_dm, key, TemplateStore::Kind::Report).setReport(name, blob);
            return true;
        } catch (const DatabaseError& e) {
            m_ui.showException(e.className(), e.message());
            return false;
        }
    };
    showDesigner(designer);
    return true;
}

void TemplateMenus::ReportEditieren(const QString& name) {
    // The result of design is not used here.
    design(name);
}
