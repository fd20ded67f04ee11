/*
 * Renders each page of a report template, filled with one data set, into labels stacked in a
 * scroll area, and prints the same pages or exports them as a PDF. The renderer is built from the
 * dialog's own copies of template and data, and pageCount, retranslate, savePdf and print all use
 * it. The PDF button proposes a file name from the template name and the serial number, then asks
 * for the file through pdfFileName. A write that fails is reported in a message box.
 */
#include "TfrmReportPreview.h"

#include "ScreenFit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

TfrmReportPreview::TfrmReportPreview(const QString& templateName, ReportTemplate report, ReportData data,
                                     QWidget* parent)
    : QDialog(parent), m_name(templateName), m_report(std::move(report)), m_data(std::move(data)) {
    setObjectName(QStringLiteral("TfrmReportPreview"));
    // Built from the members because the parameters were moved into them; it must exist before
    // retranslate, which reads its page count.
    m_renderer = std::make_unique<ReportRenderer>(m_report, m_data);
    const QString serial = m_data.value(QStringLiteral("Data"), QStringLiteral("SerialNo"), 0).toString();
    setWindowTitle(QStringLiteral("%1 – %2").arg(templateName, serial));
    resizeWithinScreen(*this, QSize(900, 1000));

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    PrintButton = new QPushButton(this);
    PdfButton = new QPushButton(this);
    PageInfo = new QLabel(this);
    retranslate();
    bar->addWidget(PrintButton);
    bar->addWidget(PdfButton);
    bar->addStretch(1);
    bar->addWidget(PageInfo);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    auto* pages = new QWidget(scroll);
    auto* pageLayout = new QVBoxLayout(pages);
    for (int i = 0; i < m_renderer->pageCount(); ++i) {
        auto* label = new QLabel(pages);
        // Each page is rendered once here at 96 dpi, so the shown pixmaps do not change while the
        // dialog is open.
        label->setPixmap(QPixmap::fromImage(m_renderer->pageImage(i, 96)));
        label->setFrameShape(QFrame::Box);
        pageLayout->addWidget(label, 0, Qt::AlignHCenter);
    }
    scroll->setWidget(pages);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);

    pdfFileName = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, tr("PDF speichern"), proposed,
                                            QStringLiteral("PDF (*.pdf)"));
    };
    connect(PrintButton, &QPushButton::clicked, this, &TfrmReportPreview::print);
    connect(PdfButton, &QPushButton::clicked, this, [this] {
        const QString serial = m_data.value(QStringLiteral("Data"), QStringLiteral("SerialNo"), 0).toString();
        QString proposed = QStringLiteral("%1 %2.pdf").arg(m_name, serial);
        // Slashes and backslashes become underscores before the remaining characters are cleaned;
        // for example, template "A/B" and serial 7 propose "A_B 7.pdf".
        proposed = RemoveInvalidCharsFromPDFFileName(proposed.replace(u'/', u'_').replace(u'\\', u'_'));
        // Offered in the user's documents folder, not wherever the process happened to start.
        const QString file = pdfFileName(QDir(pdfFolder()).filePath(proposed));
        QString error;
        // An empty name means the dialog was cancelled, and nothing is written.
        if (!file.isEmpty() && !savePdf(RemoveInvalidCharsFromPDFFileName(file), &error))
            QMessageBox::warning(this, windowTitle(), error);
    });
}

void TfrmReportPreview::retranslate() {
    PrintButton->setText(tr("Drucken"));
    PdfButton->setText(tr("PDF speichern"));
    PageInfo->setText(tr("%n Seite(n)", nullptr, m_renderer->pageCount()));
}

void TfrmReportPreview::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QString TfrmReportPreview::pdfFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder is used when no documents location is known or it is not an existing folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool TfrmReportPreview::savePdf(const QString& fileName, QString* error) const {
    PdfInfo info;
    // Without a template title, the PDF takes the template's name instead.
    info.title = m_report.title.isEmpty() ? m_name : m_report.title;
    return writeReportPdf(*m_renderer, fileName, info, error);
}

void TfrmReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    // The first page's layout applies to the whole print job; with full-page mode, painting starts
    // at the paper's corner and not at the printer's margins.
    printer.setPageLayout(m_renderer->pageLayout(0));
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter p(&printer);
    for (int i = 0; i < m_renderer->pageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        // Painted at the printer's own resolution, not the preview's 96 dpi.
        m_renderer->paintPage(p, i, printer.resolution());
    }
}
