#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The preview of one printed measurement: its pages one below the other, with buttons that print them (print
// dialog) or save them as a PDF document.
class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    TfrmReportPreview(const QString& templateName, ReportTemplate report, ReportData data,
                      QWidget* parent = nullptr);

    int pageCount() const { return m_renderer->pageCount(); }
    // Saves the pages as a PDF document; false with *error when it cannot be written.
    bool savePdf(const QString& fileName, QString* error = nullptr) const;
    void print();

    QLabel* PageInfo;
    QPushButton* PrintButton;
    QPushButton* PdfButton;
    // Asks for the PDF file (proposed name); empty when cancelled. Tests replace it.
    std::function<QString(const QString& proposed)> pdfFileName;
    // The folder the PDF's save dialog opens in: the user's documents folder, else the home folder.
    static QString pdfFolder();

protected:
    // Another language: the buttons and the page count follow at once.
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_name;
    ReportTemplate m_report;
    ReportData m_data;
    std::unique_ptr<ReportRenderer> m_renderer;
};
