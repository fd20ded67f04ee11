#pragma once

#include "DvxReportOpen.h"
#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"
#include "TfrmReportPreview.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QChartView;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class WindowUi;

// The details of one stored DVX measurement: its results, texts, address and signatures ("Details"), a chart
// ("Diagramm") and its reports ("Berichte"), with the management of the chart and report templates of its
// device type and measuring menu.
class TFrm_DVXAnalysisDetails : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    TFrm_DVXAnalysisDetails(TFrmDVX_Datenmodul& dm, const QString& measId, QWidget* parent = nullptr,
                            WindowUi* ui = nullptr);
    ~TFrm_DVXAnalysisDetails() override;

    using TVKX_DVXBaseFrame::InitFrame;
    const DvxStoredMeas& meas() const { return m_meas; }
    // The measurement's name in the language shown, as its breadcrumb and its chart's title show it: the
    // name of its kind, or the name it was given where that is no kind's name.
    QString measName() const { return measName(m_meas); }
    static QString measName(const DvxStoredMeas& meas);

    void LoadResults();
    void LoadDocs();
    void AddSignImage(const QImage& image);
    void LoadChart();
    void OpenReport(bool standard);

    // An address chosen in the address book (the main database's address row).
    struct PickedAddress {
        QString name, firstName, street, houseNo, houseNoSuffix, country, extraInfo, postCode, city, district;
    };
    // Shows the address picker; nothing when cancelled. Unset: the "Suchen" button is disabled.
    std::function<std::optional<PickedAddress>()> pickAddress;
    void buSearchClick();
    // Stores the address into the measurement row and shows it.
    void applyAddress(const PickedAddress& a);

    void buChartDeleteClick();
    // Edits the current chart template in the chart editor and saves it under a name asked for (a system
    // chart only under a new one).
    void buChartEditClick();
    // The chart editor; the program shows it modally, tests replace it. False when the user cancelled.
    std::function<bool(ChartTemplate& chart, const QStringList& datasets)> editChart;
    void BuChartExpClick();
    void buChartImpClick();
    void buImportClick();
    void buExportClick();
    void buEditClick();
    void buNewClick();
    void buDeleteClick();
    void cbStandardClick();
    // The designer's save: stores the designed template under fileName (empty: asks for a name). True when
    // it was stored; fileName then holds the name it was stored under.
    bool frxDVXDesignerSaveReport(QString& fileName, const QByteArray& blob);
    bool SaveReportAs(QString& fileName, const QByteArray& blob);

    // Opens the report designer on a template; the program shows it modally, tests replace it.
    std::function<void(const QString& name, const ReportTemplate& report,
                       const std::function<bool(const QByteArray&)>& save)>
        designReport;

    QTabWidget* pcDetails;
    QWidget *tbsDetails, *tbsDiagramm, *tbsReports, *tbsExport;
    QTableWidget *vleResults, *vleTexte;
    QLineEdit *edName, *edExtraInfo, *edStreet, *edHouseNo, *edCountry, *edPostcode, *edCity, *edDistrict;
    QPushButton* buSearch;
    QWidget* paImage;
    QChartView* DBChart1;
    QComboBox* JvDBSearchComboBox1;
    QPushButton *buChartDelete, *buChartEdit, *BuChartExp, *buChartImp;
    QWidget *Panel4, *Panel1;
    QComboBox* dbSearchComboBox;
    QCheckBox* cbStandard;
    QPushButton *buImport, *buExport, *buEdit, *buNew, *buDelete;

    // The report shown in the preview (empty before the page was shown or when the menu has none).
    const DvxOpenedReport& openedReport() const { return m_report; }
    TfrmReportPreview* preview() const { return m_preview; }
    QList<QImage> signatureImages() const { return m_signatures; }

protected:
    void InitFrame() override;
    void EnableControls(bool enable) override;
    void resizeEvent(QResizeEvent* event) override;
    // Another language: the captions, the texts' OK marks and the chart follow at once.
    void changeEvent(QEvent* event) override;

private:
    static QString okText(bool ok);
    WindowUi& ui() const;
    void guarded(const std::function<void()>& work);
    void guarded(void (TFrm_DVXAnalysisDetails::*handler)());
    void fillBox(QComboBox* box, const DvxTemplates::Table& table, const QString& selectId);
    void fillChartBox(const QString& select = {});
    void exportTemplate(const DvxTemplates::Table& table, const QString& id, const QString& filter);
    // Reads a template file into a new row under a name asked for; the new row's ID, nothing when cancelled
    // or refused (the name exists).
    std::optional<QString> importTemplate(DvxTemplates::Table table, const QString& title,
                                          const QString& filter, const QString& caption,
                                          const QString& prompt, const QString& exists);
    void fillReportBox(const QString& selectId = {});
    QString currentChartId() const;
    QString currentReportId() const;
    void showAddress();
    void saveAddressField(const QString& field, const QString& value);
    void pageChanged(int index);
    void ReportPreviewEmbed();
    DvxTemplates::Table reports() const;
    DvxTemplates::Table charts() const;

    WindowUi* m_ui;
    DvxStoredMeas m_meas;
    QList<QImage> m_signatures;
    DvxOpenedReport m_report;
    QPointer<TfrmReportPreview> m_preview;
    bool m_filling = false;
    ShownTexts m_texts;
};
