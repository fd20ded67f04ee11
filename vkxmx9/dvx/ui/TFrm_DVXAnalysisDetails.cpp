/*
 * The details page of one stored measurement, in four tabs: its results and document texts, its
 * address (editable and written back to its Meas row), its signature images, a chart drawn from a
 * stored chart template, and reports with an embedded preview, plus an export tab kept hidden. The
 * constructor builds every widget and registers each caption with m_texts so that a language
 * change can set them again; InitFrame then fills the results and the documents. Charts and
 * reports are named blobs in DvxTemplates tables selected by the measurement's device type and
 * menu, and entries whose names count as system names are never deleted or overwritten here.
 * Handlers started by buttons and lists run through guarded, which shows a thrown error through
 * ui(). m_filling is set while fillBox refills a list, so that list's change handlers do nothing
 * in the meantime.
 */
#include "TFrm_DVXAnalysisDetails.h"

#include "DeviceTexts.h"

#include "AtomicFile.h"
#include "ChartData.h"
#include "ChartEditor.h"
#include "DatabaseError.h"
#include "DvxReadoutArea.h"
#include "LanguageTexts.h"
#include "RegularFile.h"
#include "TFrmAnsichtMessung.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_DVX_MEAS_Import.h"
#include "TfrmReportDesigner.h"
#include "TfrmReportPreview.h"
#include "WindowUi.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// A list of names and values: the names' column as wide as its longest name, the values' column the rest.
QTableWidget* valueList(QWidget* parent, ShownTexts& texts) {
    // The header labels are set by a callback in texts, so each retranslate gives them the new
    // language.
    auto* t = new QTableWidget(0, 2, parent);
    // The callback is kept in texts and can run after the table is gone; the QPointer then turns
    // null and the callback does nothing.
    texts.add([t = QPointer<QTableWidget>(t)] {
        if (t)
            t->setHorizontalHeaderLabels({QObject::tr("Bezeichnung"), QObject::tr("Wert")});
    });
    // The names' column follows its longest entry and the last column takes the rest of the width.
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

// The row count before the insert is the new row's index: with 3 rows the pair lands in row 3, at
// the end.
void addValueRow(QTableWidget* t, const QString& name, const QString& value) {
    const int row = t->rowCount();
    t->insertRow(row);
    t->setItem(row, 0, new QTableWidgetItem(name));
    t->setItem(row, 1, new QTableWidgetItem(value));
}

// A template file the user names: a regular file of at most a template's size.
bool readFile(const QString& fileName, QByteArray& out, QString* error) {
    // 64 shifted left by 20 is 67,108,864 bytes, the largest file RegularFile::read is asked to
    // accept.
    constexpr qint64 MaxTemplateFile = qint64(64) << 20;
    std::optional<QByteArray> bytes = RegularFile::read(fileName, MaxTemplateFile, error);
    // When RegularFile::read gives nothing, false is returned and out is left as it was.
    if (!bytes)
        return false;
    out = std::move(*bytes);
    return true;
}

bool writeFile(const QString& fileName, const QByteArray& data, QString* error) {
    // The result and the error text are those of AtomicFile::write, passed on unchanged.
    return AtomicFile::write(fileName, data, error);
}

// Address fields of the measurement row the page edits.
const QStringList AddressFields = {"Name",    "ExtraInfo", "Street", "HouseNo",
                                   "Country", "Postcode",  "City",   "District"};

} // namespace

// The comma operator runs dm.ClearMeasDatasets() before measName is worked out, so the base frame
// gets the measurement's name as its caption only after that call.
TFrm_DVXAnalysisDetails::TFrm_DVXAnalysisDetails(TFrmDVX_Datenmodul& dm, const QString& measId,
                                                 QWidget* parent, WindowUi* ui)
    : TVKX_DVXBaseFrame(dm, (dm.ClearMeasDatasets(), measName(dm.storedMeas(measId))), false, parent),
      m_ui(ui), m_meas(dm.storedMeas(measId)), m_texts("TFrm_DVXAnalysisDetails") {
    // The tabs are added with empty titles; the m_texts callback below sets them by index, in the
    // order of this loop.
    pcDetails = new QTabWidget(this);
    tbsDetails = new QWidget;
    tbsDiagramm = new QWidget;
    tbsReports = new QWidget;
    tbsExport = new QWidget;
    for (QWidget* tab : {tbsDetails, tbsDiagramm, tbsReports, tbsExport})
        pcDetails->addTab(tab, QString());
    m_texts.add([this] {
        pcDetails->setTabText(0, tr("Details"));
        pcDetails->setTabText(1, tr("Diagramm"));
        pcDetails->setTabText(2, tr("Berichte"));
        pcDetails->setTabText(3, tr("Export"));
    });
    // The export tab stays hidden; nothing on this page makes it visible again.
    pcDetails->setTabVisible(3, false);

    // Details: results, texts, address and signatures.
    auto* details = new QGridLayout(tbsDetails);
    auto* results = new QGroupBox;
    m_texts.add(results, &QGroupBox::setTitle, QT_TR_NOOP("Ergebnisse"));
    vleResults = valueList(results, m_texts);
    (new QVBoxLayout(results))->addWidget(vleResults);
    auto* texts = new QGroupBox;
    m_texts.add(texts, &QGroupBox::setTitle, QT_TR_NOOP("Texte"));
    vleTexte = valueList(texts, m_texts);
    (new QVBoxLayout(texts))->addWidget(vleTexte);
    auto* address = new QGroupBox;
    m_texts.add(address, &QGroupBox::setTitle, QT_TR_NOOP("Adressen"));
    auto* form = new QFormLayout(address);
    // Captions, edits and AddressFields share one order: index i joins a caption, its edit and the
    // Meas column it writes.
    static const char* const captions[] = {
        QT_TR_NOOP("Name"), QT_TR_NOOP("Zusatz"), QT_TR_NOOP("Straße"), QT_TR_NOOP("Hausnummer"),
        QT_TR_NOOP("Land"), QT_TR_NOOP("PLZ"),    QT_TR_NOOP("Ort"),    QT_TR_NOOP("Ortsteil")};
    // Pointers to the members, so that the loop can store each new edit in its own member.
    QList<QLineEdit**> edits = {&edName,    &edExtraInfo, &edStreet, &edHouseNo,
                                &edCountry, &edPostcode,  &edCity,   &edDistrict};
    for (int i = 0; i < edits.size(); ++i) {
        auto* e = new QLineEdit(address);
        *edits[i] = e;
        auto* caption = new QLabel(address);
        m_texts.add(caption, &QLabel::setText, captions[i]);
        caption->setBuddy(e);
        form->addRow(caption, e);
        // The column name is copied into the lambda, so each edit writes its own column.
        const QString field = AddressFields[i];
        // editingFinished also fires when focus leaves; isModified keeps unchanged text from being
        // written, and clearing it afterwards keeps a second focus loss from writing again.
        connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
            if (e->isModified()) {
                saveAddressField(field, e->text());
                e->setModified(false);
            }
        });
    }
    // The search button is enabled only when pickAddress is set, in showAddress and InitFrame.
    buSearch = new QPushButton(address);
    m_texts.add(buSearch, &QPushButton::setText, QT_TR_NOOP("Suchen"));
    form->addRow(QString(), buSearch);
    connect(buSearch, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buSearchClick); });
    auto* sign = new QGroupBox;
    m_texts.add(sign, &QGroupBox::setTitle, QT_TR_NOOP("Unterschrift"));
    // Signature labels stack from the top in paImage; the scroll area scrolls once their combined
    // height exceeds it.
    auto* scroll = new QScrollArea(sign);
    paImage = new QWidget;
    auto* images = new QVBoxLayout(paImage);
    images->setAlignment(Qt::AlignTop);
    images->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(paImage);
    scroll->setWidgetResizable(true);
    (new QVBoxLayout(sign))->addWidget(scroll);
    // A two by two grid: results and texts on the left, address and signatures on the right.
    details->addWidget(results, 0, 0);
    details->addWidget(texts, 1, 0);
    details->addWidget(address, 0, 1);
    details->addWidget(sign, 1, 1);

    // Diagramm.
    auto* chartPage = new QVBoxLayout(tbsDiagramm);
    auto* chartBar = new QHBoxLayout;
    auto* chartCaption = new QLabel;
    m_texts.add(chartCaption, &QLabel::setText, QT_TR_NOOP("Diagramm:"));
    chartBar->addWidget(chartCaption);
    JvDBSearchComboBox1 = new QComboBox;
    JvDBSearchComboBox1->setMinimumWidth(200);
    chartBar->addWidget(JvDBSearchComboBox1);
    buChartDelete = new QPushButton;
    buChartEdit = new QPushButton;
    BuChartExp = new QPushButton;
    buChartImp = new QPushButton;
    m_texts.add(buChartDelete, &QPushButton::setText, QT_TR_NOOP("Diagramm löschen"));
    m_texts.add(buChartEdit, &QPushButton::setText, QT_TR_NOOP("Diagramm bearbeiten"));
    m_texts.add(BuChartExp, &QPushButton::setText, QT_TR_NOOP("Diagramm exportieren"));
    m_texts.add(buChartImp, &QPushButton::setText, QT_TR_NOOP("Diagramm importieren"));
    for (QPushButton* b : {buChartDelete, buChartEdit, BuChartExp, buChartImp})
        chartBar->addWidget(b);
    chartBar->addStretch();
    chartPage->addLayout(chartBar);
    DBChart1 = new QChartView;
    chartPage->addWidget(DBChart1, 1);
    // fillBox changes the index while it refills the list; m_filling keeps those changes from
    // loading a chart for each step.
    connect(JvDBSearchComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            guarded(&TFrm_DVXAnalysisDetails::LoadChart);
    });
    connect(buChartDelete, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buChartDeleteClick); });
    connect(buChartEdit, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buChartEditClick); });
    // The default chart editor: the chart is replaced by the edited one only when the dialog is
    // accepted, and false means cancelled.
    editChart = [this](ChartTemplate& chart, const QStringList& datasets) {
        ChartEditor editor(chart, datasets, {QStringLiteral("Value1"), QStringLiteral("Value2")}, this);
        if (editor.exec() != QDialog::Accepted)
            return false;
        chart = editor.chart();
        return true;
    };
    connect(BuChartExp, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::BuChartExpClick); });
    connect(buChartImp, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buChartImpClick); });

    // Berichte.
    auto* reportPage = new QVBoxLayout(tbsReports);
    // Panel4 holds the report bar; Panel1 holds the preview that ReportPreviewEmbed places in its
    // layout.
    Panel4 = new QWidget;
    auto* bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* reportCaption = new QLabel;
    m_texts.add(reportCaption, &QLabel::setText, QT_TR_NOOP("Berichte:"));
    bar->addWidget(reportCaption);
    dbSearchComboBox = new QComboBox;
    dbSearchComboBox->setMinimumWidth(200);
    bar->addWidget(dbSearchComboBox);
    cbStandard = new QCheckBox;
    m_texts.add(cbStandard, &QCheckBox::setText, QT_TR_NOOP("Standard"));
    bar->addWidget(cbStandard);
    buImport = new QPushButton;
    m_texts.add(buImport, &QPushButton::setText, QT_TR_NOOP("Importieren"));
    m_texts.add(buImport, &QPushButton::setToolTip, QT_TR_NOOP("Bericht importieren"));
    buExport = new QPushButton;
    m_texts.add(buExport, &QPushButton::setText, QT_TR_NOOP("Exportieren"));
    m_texts.add(buExport, &QPushButton::setToolTip, QT_TR_NOOP("Bericht exportieren"));
    buEdit = new QPushButton;
    m_texts.add(buEdit, &QPushButton::setText, QT_TR_NOOP("Bearbeiten"));
    m_texts.add(buEdit, &QPushButton::setToolTip, QT_TR_NOOP("Bericht bearbeiten"));
    buNew = new QPushButton;
    m_texts.add(buNew, &QPushButton::setText, QT_TR_NOOP("Neu"));
    m_texts.add(buNew, &QPushButton::setToolTip, QT_TR_NOOP("Neuen Bericht anlegen"));
    buDelete = new QPushButton;
    m_texts.add(buDelete, &QPushButton::setText, QT_TR_NOOP("Löschen"));
    m_texts.add(buDelete, &QPushButton::setToolTip, QT_TR_NOOP("Bericht löschen"));
    for (QPushButton* b : {buImport, buExport, buEdit, buNew, buDelete})
        bar->addWidget(b);
    bar->addStretch();
    reportPage->addWidget(Panel4);
    Panel1 = new QWidget;
    auto* previewBox = new QVBoxLayout(Panel1);
    previewBox->setContentsMargins(0, 0, 0, 0);
    reportPage->addWidget(Panel1, 1);
    // Picking another report in the list opens it as a plain report, not as the standard one;
    // skipped during a refill.
    connect(dbSearchComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            guarded([this] { OpenReport(false); });
    });
    connect(cbStandard, &QCheckBox::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::cbStandardClick); });
    connect(buImport, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buImportClick); });
    connect(buExport, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buExportClick); });
    connect(buEdit, &QPushButton::clicked, this, [this] { guarded(&TFrm_DVXAnalysisDetails::buEditClick); });
    connect(buNew, &QPushButton::clicked, this, [this] { guarded(&TFrm_DVXAnalysisDetails::buNewClick); });
    connect(buDelete, &QPushButton::clicked, this,
            [this] { guarded(&TFrm_DVXAnalysisDetails::buDeleteClick); });

    // The designer gets a copy of the report's data when m_report has data and none otherwise;
    // designer.save is what its save action calls.
    designReport = [this](const QString& name, const ReportTemplate& report,
                          const std::function<bool(const QByteArray&)>& save) {
        TfrmReportDesigner designer(
            name, report, m_report.data ? std::optional<ReportData>(*m_report.data) : std::nullopt, this);
        designer.save = save;
        designer.exec();
    };
    // The chart and the report are loaded only when their tab becomes current (see pageChanged).
    connect(pcDetails, &QTabWidget::currentChanged, this, &TFrm_DVXAnalysisDetails::pageChanged);
    pcDetails->setCurrentWidget(tbsDetails);
    // The address fields are read from the database once the page is built.
    showAddress();
}

TFrm_DVXAnalysisDetails::~TFrm_DVXAnalysisDetails() {
    delete m_preview;
}

// Traced for type 100, menu 1007: "1007" starts with "100", the rest "7" gives ordinal 7 for
// MenuName. With menu 100 the rest is empty, toInt fails, and deviceMenu is returned unchanged, as
// it is when the menu does not start with the type.
QString TFrm_DVXAnalysisDetails::measName(const DvxStoredMeas& meas) {
    // The menu number is the device type's digits followed by the menu's: 100 and 7 give 1007.
    const QString type = QString::number(meas.deviceType);
    const QString menu = QString::number(meas.menuId);
    bool ok = false;
    const int ordinal = menu.startsWith(type) ? menu.mid(type.size()).toInt(&ok) : 0;
    return ok ? TVKX_DVX_ENUM_Trans::MenuName(ordinal, meas.deviceMenu, LanguageTexts()) : meas.deviceMenu;
}

WindowUi& TFrm_DVXAnalysisDetails::ui() const {
    // Uses the WindowUi given to the constructor; without one, the QtWindowUi instance.
    return m_ui ? *m_ui : QtWindowUi::instance();
}

void TFrm_DVXAnalysisDetails::resizeEvent(QResizeEvent* event) {
    TVKX_DVXBaseFrame::resizeEvent(event);
    // The tab widget fills the frame below a 41-pixel strip at the top; the height is clamped to 0
    // when the frame is lower than the strip.
    pcDetails->setGeometry(0, 41, width(), std::max(0, height() - 41));
}

QString TFrm_DVXAnalysisDetails::okText(bool ok) {
    return ok ? tr("OK") : tr("nicht OK");
}

// Order matters: captions first, then the data whose names depend on the language, and the report
// is rebuilt only when a preview is shown.
void TFrm_DVXAnalysisDetails::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    m_texts.retranslate();
    // The results' names in the new language.
    if (vleResults->rowCount() > 0)
        LoadResults();
    // The measurement read again in the new language (the names its report and chart show), and a report
    // shown made again from it.
    guarded([this] {
        m_dm.LoadMessTableDVX(m_meas.id);
        if (!m_preview)
            return;
        m_report = OpenFrxReport(m_dm, m_meas, m_signatures, false, currentReportId());
        if (!m_report.error.isEmpty())
            ui().showMessage(m_report.error);
        ReportPreviewEmbed();
    });
    // Only yes/no rows carry a value in UserRole (set in LoadDocs); they get the OK text in the
    // new language.
    for (int r = 0; r < vleTexte->rowCount(); ++r)
        if (QTableWidgetItem* item = vleTexte->item(r, 1); item && item->data(Qt::UserRole).isValid())
            item->setText(okText(item->data(Qt::UserRole).toBool()));
    // A chart shown is drawn again: its title, its system texts and its numbers in the new language.
    if (!currentChartId().isEmpty())
        guarded(&TFrm_DVXAnalysisDetails::LoadChart);
}

void TFrm_DVXAnalysisDetails::EnableControls(bool enable) {
    TVKX_DVXBaseFrame::EnableControls(enable);
}

// The report list's text is cleared before the base frame's set-up; the results and documents are
// loaded after it.
void TFrm_DVXAnalysisDetails::InitFrame() {
    dbSearchComboBox->setCurrentText(QString());
    buSearch->setEnabled(bool(pickAddress));
    TVKX_DVXBaseFrame::InitFrame();
    LoadResults();
    LoadDocs();
}

// Templates are kept per device type and menu, so each measurement sees those of its own kind
// only.
DvxTemplates::Table TFrm_DVXAnalysisDetails::reports() const {
    return {m_dm.connection(), DvxTemplates::Kind::Report, m_meas.deviceType, m_meas.menuId};
}

DvxTemplates::Table TFrm_DVXAnalysisDetails::charts() const {
    return {m_dm.connection(), DvxTemplates::Kind::Chart, m_meas.deviceType, m_meas.menuId};
}

// The list is rebuilt from scratch; rows whose Result_type is none of the three known types are
// skipped.
void TFrm_DVXAnalysisDetails::LoadResults() {
    vleResults->setRowCount(0);
    QSqlQuery q = m_dm.measResults(m_meas.id, m_meas.menuId);
    while (q.next()) {
        const QString type = q.value(QStringLiteral("Result_type")).toString();
        // Named as the report names it, in the language shown.
        const QString name =
            TVKX_DVX_ENUM_Trans::ResultName(q.value(QStringLiteral("Result_ID")).toLongLong(),
                                            q.value(QStringLiteral("Result")).toString(), LanguageTexts());
        if (type == u"ftString")
            addValueRow(vleResults, name, q.value(QStringLiteral("String_Value")).toString());
        else if (type == u"ftInteger")
            addValueRow(vleResults, name, q.value(QStringLiteral("Integer_value")).toString());
        else if (type == u"ftFloat")
            addValueRow(vleResults, name,
                        DvxReadoutArea::displayValue(type, q.value(QStringLiteral("Float_Value")),
                                                     q.value(QStringLiteral("Result_Unit")).toString()));
    }
}

// LoadMessTableDVX loads the measurement into the data module; its doc table then gives the rows
// shown here.
void TFrm_DVXAnalysisDetails::LoadDocs() {
    vleTexte->setRowCount(0);
    m_dm.LoadMessTableDVX(m_meas.id);
    const TVKX_DVX_MEAS* meas = m_dm.MeasDatasets.meas();
    const MemTable* doc = meas ? meas->vtDoc() : nullptr;
    // Without a loaded measurement or doc table the texts list stays empty, but controls are still
    // enabled below.
    if (doc) {
        const int type = doc->fieldIndex(u"Doc_Type"), label = doc->fieldIndex(u"Doc_Label"),
                  value = doc->fieldIndex(u"Doc_Value"), blob = doc->fieldIndex(u"Doc_Blob");
        for (int r = 0; r < doc->recordCount(); ++r) {
            const int t = doc->valueAt(r, type).toInt();
            // Doc type 3 is a PNG signature, type 2 a yes/no value shown as OK or not OK, any
            // other type plain text.
            if (t == 3) {
                AddSignImage(QImage::fromData(doc->valueAt(r, blob).toByteArray(), "PNG"));
            } else if (t == 2) {
                const bool ok = doc->valueAt(r, value).toBool();
                addValueRow(vleTexte, doc->valueAt(r, label).toString(), okText(ok));
                // The boolean is kept on the item so changeEvent can relabel it without reading
                // the documents again.
                vleTexte->item(vleTexte->rowCount() - 1, 1)->setData(Qt::UserRole, ok);
            } else {
                addValueRow(vleTexte, doc->valueAt(r, label).toString(), doc->valueAt(r, value).toString());
            }
        }
    }
    EnableControls(true);
}

void TFrm_DVXAnalysisDetails::AddSignImage(const QImage& image) {
    // Every image, null ones too, goes into m_signatures, which reports receive when they are
    // opened.
    m_signatures << image;
    auto* label = new QLabel(paImage);
    label->setFixedHeight(100);
    label->setAlignment(Qt::AlignCenter);
    // A null image still gets an empty 100-pixel label, so each signature keeps its slot.
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(image.scaledToHeight(100, Qt::SmoothTransformation)));
    paImage->layout()->addWidget(label);
    // Each label adds 100 pixels to paImage's minimum height, so the scroll area can scroll
    // through all of them.
    paImage->setMinimumHeight(paImage->minimumHeight() + label->height());
}

// ---- address ----

void TFrm_DVXAnalysisDetails::showAddress() {
    // One query reads the columns in AddressFields order, so value i belongs in edit i.
    QSqlQuery q(m_dm.connection());
    q.prepare(QStringLiteral("SELECT %1 FROM Meas WHERE ID = ?").arg(AddressFields.join(u", ")));
    q.addBindValue(m_meas.id);
    // When the query fails or finds no row, the edits keep their text.
    if (!q.exec() || !q.next())
        return;
    const QList<QLineEdit*> edits = {edName,    edExtraInfo, edStreet, edHouseNo,
                                     edCountry, edPostcode,  edCity,   edDistrict};
    for (int i = 0; i < edits.size(); ++i) {
        edits[i]->setText(q.value(i).toString());
        // Text just loaded is marked unmodified, so leaving the field does not write it back.
        edits[i]->setModified(false);
    }
    buSearch->setEnabled(bool(pickAddress));
}

void TFrm_DVXAnalysisDetails::saveAddressField(const QString& field, const QString& value) {
    // field is one of AddressFields, never outside input.
    QSqlQuery q(m_dm.connection());
    // The column name is part of the SQL text; the value and the ID are bound.
    q.prepare(QStringLiteral("UPDATE Meas SET %1 = ? WHERE ID = ?").arg(field));
    q.addBindValue(value);
    q.addBindValue(m_meas.id);
    if (!q.exec())
        ui().showException(QStringLiteral("EDatabaseError"), q.lastError().text());
}

// Example: name "Smith", first name "Ann", number "12" with suffix "a" are stored as "Smith, Ann"
// and "12a".
void TFrm_DVXAnalysisDetails::applyAddress(const PickedAddress& a) {
    const QStringList values = {a.name + QStringLiteral(", ") + a.firstName,
                                a.extraInfo,
                                a.street,
                                a.houseNo + a.houseNoSuffix,
                                a.country,
                                a.postCode,
                                a.city,
                                a.district};
    QSqlQuery q(m_dm.connection());
    QStringList sets;
    for (const QString& f : AddressFields)
        sets << f + QStringLiteral(" = ?");
    // One UPDATE sets all eight columns; the values are bound in AddressFields order, the ID last.
    q.prepare(QStringLiteral("UPDATE Meas SET %1 WHERE ID = ?").arg(sets.join(u", ")));
    for (const QString& v : values)
        q.addBindValue(v);
    q.addBindValue(m_meas.id);
    if (!q.exec())
        ui().showException(QStringLiteral("EDatabaseError"), q.lastError().text());
    // The edits are read back from the database, also after a failed update.
    showAddress();
}

void TFrm_DVXAnalysisDetails::buSearchClick() {
    if (!pickAddress)
        return;
    // Cancelling the picker (no address) changes nothing.
    if (const std::optional<PickedAddress> a = pickAddress())
        applyAddress(*a);
}

// ---- pages ----

void TFrm_DVXAnalysisDetails::guarded(const std::function<void()>& work) {
    // Nothing a button or a list starts may leave through the event loop: it is shown instead.
    try {
        work();
    } catch (const DatabaseError& e) {
        // Database errors are shown with their own class name; other standard exceptions under
        // "Exception", with their text passed through deviceText.
        ui().showException(e.className(), e.message());
    } catch (const std::exception& e) {
        ui().showException(QStringLiteral("Exception"), deviceText(e.what()));
    }
}

// The same protection for a handler named by member pointer.
void TFrm_DVXAnalysisDetails::guarded(void (TFrm_DVXAnalysisDetails::*handler)()) {
    guarded([this, handler] { (this->*handler)(); });
}

void TFrm_DVXAnalysisDetails::pageChanged(int index) {
    guarded([this, index] {
        // The chart tab refills its list, keeping the current chart when it is still there, then
        // draws it; the report tab opens the standard report; the details tab loads nothing.
        if (pcDetails->widget(index) == tbsDiagramm) {
            fillChartBox();
            LoadChart();
        } else if (pcDetails->widget(index) == tbsReports) {
            OpenReport(true);
        }
    });
}

// ---- charts ----

void TFrm_DVXAnalysisDetails::fillBox(QComboBox* box, const DvxTemplates::Table& table,
                                      const QString& selectId) {
    // Nothing may restore m_filling on the way out except the last line, so the list's handlers
    // stay quiet for the whole refill.
    m_filling = true;
    box->clear();
    for (const DvxTemplates::Row& r : table.rows())
        box->addItem(r.text, r.id);
    const int i = box->findData(selectId);
    // The entry with selectId becomes current; failing that the first one, or none (-1) when the
    // list is empty.
    box->setCurrentIndex(i >= 0 ? i : (box->count() ? 0 : -1));
    m_filling = false;
}

void TFrm_DVXAnalysisDetails::fillChartBox(const QString& select) {
    // An empty select keeps the chart currently chosen.
    fillBox(JvDBSearchComboBox1, charts(), select.isEmpty() ? currentChartId() : select);
}

QString TFrm_DVXAnalysisDetails::currentChartId() const {
    return JvDBSearchComboBox1->currentData().toString();
}

void TFrm_DVXAnalysisDetails::LoadChart() {
    // A new chart replaces the shown one on each call, and the old one is deleted only after the
    // view has the new one.
    auto* chart = new QChart;
    showNumbersInShownLanguage(*chart);
    chart->setTitle(measName());
    QFont f = chart->titleFont();
    f.setPointSize(16);
    chart->setTitleFont(f);
    QChart* old = DBChart1->chart();
    DBChart1->setChart(chart);
    delete old;
    const std::optional<DvxTemplates::Row> row = charts().findId(currentChartId());
    // Without a chosen template, or with an empty blob, the chart shows only its title.
    if (row && !row->blob.isEmpty()) {
        std::optional<ChartTemplate> t = ChartTemplate::fromBlob(row->blob);
        // The chart stays empty.
        if (!t)
            throw DatabaseError(tr("Das Diagramm hat kein Format, das dieses Programm lesen kann."),
                                QStringLiteral("EChartException"));
        // System templates get their texts in the shown language.
        if (DvxTemplates::isSystemName(row->text))
            t->translateSystemTexts();
        auto* x = new QDateTimeAxis;
        setTimeAxisLabels(*x, 0);
        auto* y = new QValueAxis;
        y->setTitleText(t->valueAxisTitle);
        x->setTitleText(t->timeAxisTitle);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        const ReportData data = m_dm.MeasDatasets.reportData();
        double y0 = 0, y1 = 0, x0 = 0, x1 = 0;
        bool any = false;
        QList<ChartSeriesSpec> drawn;
        // Series whose dataset the measurement lacks are left out, and colours are given to the
        // drawn ones only.
        for (const ChartSeriesSpec& s : t->series)
            if (data.namedTable(s.dataset))
                drawn << s;
        ChartData::colourEverySeries(drawn);
        // Several series are named in a legend below the chart.
        chart->legend()->setVisible(drawn.size() > 1);
        chart->legend()->setAlignment(Qt::AlignBottom);
        for (const ChartSeriesSpec& s : std::as_const(drawn)) {
            const MemTable* table = data.namedTable(s.dataset);
            auto* series = new QLineSeries;
            series->setName(s.title.isEmpty() ? s.dataset : s.title);
            if (QColor(s.color).isValid())
                series->setColor(QColor(s.color));
            for (const QPointF& p : dvxChannelPoints(*table, s.field)) {
                series->append(p);
                // Minimum and maximum run over the points of all series; the first point sets
                // them, via any.
                x0 = any ? std::min(x0, p.x()) : p.x();
                x1 = any ? std::max(x1, p.x()) : p.x();
                y0 = any ? std::min(y0, p.y()) : p.y();
                y1 = any ? std::max(y1, p.y()) : p.y();
                any = true;
            }
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
        }
        if (const QString left = notCarriedMessage(row->text, t->notCarried); !left.isEmpty())
            ui().showMessage(left);
        // Without samples the time axis has nothing to label.
        x->setLabelsVisible(any);
        if (any) {
            // Zero spans are widened: one sample at x 5000, y 2 gives a time range of 5000 to 6000
            // ms, a value range of 2 to 3, and labels for a 1000 ms span.
            x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(x0), Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(qint64(x1 > x0 ? x1 : x0 + 1000), Qt::UTC));
            // Labelled by the span, as the measurement chart's time axis.
            setTimeAxisLabels(*x, x1 > x0 ? x1 - x0 : 1000);
            y->setRange(y0, y1 > y0 ? y1 : y0 + 1);
        }
    }
}

void TFrm_DVXAnalysisDetails::buChartDeleteClick() {
    const std::optional<DvxTemplates::Row> row = charts().findId(currentChartId());
    if (!row)
        return;
    // System charts are refused before the user is asked anything.
    if (DvxTemplates::isSystemName(row->text)) {
        ui().showMessage(tr("Systemdiagramme können nicht gelöscht werden!"));
        return;
    }
    if (!ui().askYesNo(tr("Soll das Diagramm unwiderruflich gelöscht werden?")))
        return;
    charts().remove(row->id);
    // The deleted id is gone from the list, so fillBox falls back to the first chart, which is
    // then drawn.
    fillChartBox();
    LoadChart();
}

void TFrm_DVXAnalysisDetails::buChartEditClick() {
    const std::optional<DvxTemplates::Row> row = charts().findId(currentChartId());
    ChartTemplate chart;
    // Without a chosen chart, or with a blob that cannot be read, editing starts from an empty
    // template.
    if (row)
        chart = ChartTemplate::fromBlob(row->blob).value_or(ChartTemplate{});
    QStringList datasets;
    // The measurement's channel tables (not the empty stand-ins a report asked for).
    for (const DvxReportDatasets::Dataset& d : m_dm.MeasDatasets.datasets())
        if (d.name.startsWith(QLatin1String("frx_MeasData")))
            datasets << d.userName;
    if (!editChart(chart, datasets))
        return;
    if (!ui().askYesNo(tr("Änderungen speichern?")))
        return;
    QString name = row ? row->text : QString();
    // A system chart's name is cleared, so saving it requires a new name.
    if (DvxTemplates::isSystemName(name)) {
        name.clear();
        if (!ui().askYesNo(
                tr("Systemdiagramme können nicht geändert werden. Möchten Sie ein neues Diagramm anlegen?")))
            return;
    }
    const std::optional<QString> chosen =
        ui().askText(this, tr("Diagramm speichern?"), tr("Name des Berichtes:"), name);
    if (!chosen || chosen->isEmpty())
        return;
    // The points are never stored: the template keeps only where they come from.
    const QByteArray blob = chart.toBlob();
    // A name already in use is replaced unless it is a system chart; a new name adds a row and
    // selects its new id.
    if (const std::optional<DvxTemplates::Row> existing = charts().find(*chosen)) {
        if (DvxTemplates::isSystemName(existing->text)) {
            ui().showMessage(tr("Systemdiagramme können nicht geändert werden."));
            return;
        }
        charts().replace(existing->id, blob);
        fillChartBox(existing->id);
    } else {
        fillChartBox(charts().add(blob, *chosen));
    }
    LoadChart();
}

void TFrm_DVXAnalysisDetails::exportTemplate(const DvxTemplates::Table& table, const QString& id,
                                             const QString& filter) {
    // No chosen template means no dialog; the file name offered is the template's name, with the
    // extension of its kind.
    const std::optional<DvxTemplates::Row> row = table.findId(id);
    if (!row)
        return;
    // Both kinds are offered under the chart's title.
    const QString file = ui().getSaveFileName(this, tr("Exportiere Diagramm"), row->text, filter,
                                              DvxTemplates::extension(table.kind()));
    QString error;
    // An empty file name means the dialog was cancelled; a write error is shown.
    if (!file.isEmpty() && !writeFile(file, row->blob, &error))
        ui().showMessage(error);
}

// Gives the id of the added template, or nothing when the file dialog or the name dialog is
// cancelled, the file cannot be read, or the name is already taken.
std::optional<QString> TFrm_DVXAnalysisDetails::importTemplate(DvxTemplates::Table table,
                                                               const QString& title, const QString& filter,
                                                               const QString& caption, const QString& prompt,
                                                               const QString& exists) {
    const QString file = ui().getOpenFileName(this, title, QString(), filter);
    if (file.isEmpty())
        return std::nullopt;
    QByteArray blob;
    QString error;
    if (!readFile(file, blob, &error)) {
        ui().showMessage(error);
        return std::nullopt;
    }
    // The prompt's %1 is the chosen file's name without its folder.
    const std::optional<QString> name = ui().askText(this, caption, prompt.arg(QFileInfo(file).fileName()));
    if (!name)
        return std::nullopt;
    if (table.find(*name)) {
        ui().showMessage(exists);
        return std::nullopt;
    }
    return table.add(blob, *name);
}

void TFrm_DVXAnalysisDetails::BuChartExpClick() {
    exportTemplate(charts(), currentChartId(), QStringLiteral("Chart (*.TEE)"));
}

void TFrm_DVXAnalysisDetails::buChartImpClick() {
    const std::optional<QString> id = importTemplate(
        charts(), tr("Importiere Diagramm"), QStringLiteral("Charts (*.TEE)"), tr("Importiere Diagramm"),
        tr("Name des Diagramms (%1)"), tr("Ein Diagramm mit diesem Namen exitiert bereits!"));
    if (!id)
        return;
    fillChartBox(*id);
    LoadChart();
}

// ---- reports ----

void TFrm_DVXAnalysisDetails::fillReportBox(const QString& selectId) {
    // Like the chart list, without the fallback to the current id.
    fillBox(dbSearchComboBox, reports(), selectId);
}

QString TFrm_DVXAnalysisDetails::currentReportId() const {
    return dbSearchComboBox->currentData().toString();
}

// An exception from OpenFrxReport leaves an empty result carrying only the error text, so no
// preview is made.
void TFrm_DVXAnalysisDetails::OpenReport(bool standard) {
    try {
        m_report = OpenFrxReport(m_dm, m_meas, m_signatures, standard, currentReportId());
    } catch (const std::exception& e) {
        m_report = {};
        m_report.error = tr("Fehler beim Laden des Berichtes: ") + deviceText(e.what());
    }
    if (!m_report.error.isEmpty())
        ui().showMessage(m_report.error);
    else if (m_report.report && !m_report.report->notCarried.isEmpty())
        ui().showMessage(notCarriedMessage(m_report.name, m_report.report->notCarried));
    // The check box, the list's selection and the preview all follow the report that was actually
    // opened.
    cbStandard->setChecked(m_report.isStandard);
    fillReportBox(m_report.id);
    ReportPreviewEmbed();
}

void TFrm_DVXAnalysisDetails::ReportPreviewEmbed() {
    // The previous preview is removed first; without a report nothing new is shown.
    delete m_preview;
    if (!m_report.report)
        return;
    m_preview = new TfrmReportPreview(m_report.name, *m_report.report, *m_report.data, Panel1);
    // Qt::Widget makes the preview a child inside Panel1 instead of a window of its own.
    m_preview->setWindowFlags(Qt::Widget);
    Panel1->layout()->addWidget(m_preview);
    m_preview->show();
}

void TFrm_DVXAnalysisDetails::cbStandardClick() {
    // Ticked, the chosen report becomes the standard of this device type and menu; unticked, an
    // empty id is stored.
    m_dm.SetReportStandardID(m_meas.deviceType, m_meas.menuId,
                             cbStandard->isChecked() ? currentReportId() : QString());
}

void TFrm_DVXAnalysisDetails::buImportClick() {
    // The report's open dialog has neither title nor filter.
    const std::optional<QString> id = importTemplate(
        reports(), QString(), QString(), tr("Importiere Bericht"), tr("Name des Berichtes (%1)"),
        tr("Ein Bericht mit diesem Namen ist bereits vorhanden."));
    if (!id)
        return;
    fillReportBox(*id);
    OpenReport(false);
}

void TFrm_DVXAnalysisDetails::buExportClick() {
    exportTemplate(reports(), currentReportId(), tr("Bericht (*.FRM)"));
}

void TFrm_DVXAnalysisDetails::buEditClick() {
    if (!m_report.report)
        return;
    QString name = dbSearchComboBox->currentText();
    // name is passed by reference: a save-as in frxDVXDesignerSaveReport sets it, so later saves
    // in the same designer go to the new report. The designer runs modally, so name outlives it.
    designReport(name, *m_report.report,
                 [this, &name](const QByteArray& blob) { return frxDVXDesignerSaveReport(name, blob); });
    OpenReport(false);
}

void TFrm_DVXAnalysisDetails::buNewClick() {
    ReportTemplate report;
    // The current report is copied only when the user agrees and one is open; otherwise the new
    // report has one empty page.
    if (ui().askYesNo(tr("Soll der aktuelle Bericht als Vorlage verwendet werden?")) && m_report.report)
        report = *m_report.report;
    else
        report.pages << ReportTemplate::Page{};
    // With an empty name the first save always goes through SaveReportAs and asks for a name.
    QString name;
    designReport(name, report,
                 [this, &name](const QByteArray& blob) { return frxDVXDesignerSaveReport(name, blob); });
    OpenReport(false);
}

void TFrm_DVXAnalysisDetails::buDeleteClick() {
    const std::optional<DvxTemplates::Row> row = reports().findId(currentReportId());
    if (!row)
        return;
    if (DvxTemplates::isSystemName(row->text)) {
        ui().showMessage(tr("Systemberichte können nicht gelöscht werden!"));
        return;
    }
    if (!ui().askYesNo(tr("Möchten sie diesen Bericht wirklich Löschen?")))
        return;
    reports().remove(row->id);
    // The deleted id is gone, so the list falls back to its first report, which is then opened.
    fillReportBox();
    OpenReport(false);
}

bool TFrm_DVXAnalysisDetails::frxDVXDesignerSaveReport(QString& fileName, const QByteArray& blob) {
    // A named report is replaced in place when it exists and is not a system report; a system
    // report may only be saved under a new name, after asking.
    if (!fileName.isEmpty()) {
        const std::optional<DvxTemplates::Row> row = reports().find(fileName);
        // A name no longer in the table is not saved.
        if (!row)
            return false;
        if (!DvxTemplates::isSystemName(row->text)) {
            reports().replace(row->id, blob);
            fileName = row->text;
            fillReportBox(row->id);
            return true;
        }
        if (!ui().askYesNo(tr("Systemberichte können nicht überschrieben werden. Möchten Sie einen neuen "
                              "Bericht anlegen?")))
            return false;
    }
    return SaveReportAs(fileName, blob);
}

// Cancel or an empty name saves nothing; an existing name is overwritten only after confirmation
// and never for a system report; a new name adds a row, selects it and becomes fileName for
// further saves.
bool TFrm_DVXAnalysisDetails::SaveReportAs(QString& fileName, const QByteArray& blob) {
    const std::optional<QString> name =
        ui().askText(this, tr("Bericht speichern?"), tr("Name des Berichtes:"));
    if (!name || name->isEmpty())
        return false;
    if (const std::optional<DvxTemplates::Row> row = reports().find(*name)) {
        if (DvxTemplates::isSystemName(row->text)) {
            ui().showMessage(tr("Systemberichte können nicht überschrieben werden!"));
            return false;
        }
        if (!ui().askYesNo(tr("Ein Bericht mit diesem Namen ist bereits vorhanden.")))
            return false;
        reports().replace(row->id, blob);
        fileName = row->text;
        fillReportBox(row->id);
        return true;
    }
    fillReportBox(reports().add(blob, *name));
    fileName = *name;
    return true;
}
