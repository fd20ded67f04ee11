/*
 * Shows what the connected device reports about itself and two of its text files, and lets the
 * user extend or shorten the additional-information file. InitFrame calls LoadInfo, which fills
 * the header labels at once and starts m_loader, a std::thread that reads the service date and
 * both files; FLoadReady is false while that load runs. Save and delete change the text box and
 * write it whole through writeAddInfo, which leaves the buttons disabled until AddInfoPosted
 * answers. The destructor joins m_loader, and LoadInfo joins any earlier run before starting a new
 * one.
 */
#include "TFrm_DVXInfo.h"

#include "DisplayText.h"
#include "DvxSharedRoutines.h"
#include "TFrmDVX_Datenmodul.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The picture of the model of device type 100, drawn: a hand-held instrument with its display.
QPixmap modelPicture() {
    QPixmap pixmap(200, 200);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.setBrush(QColor(0xf2, 0xa9, 0x00));
    p.drawRoundedRect(QRectF(60, 10, 80, 180), 18, 18);
    p.setBrush(QColor(0x20, 0x40, 0x60));
    p.drawRoundedRect(QRectF(72, 30, 56, 60), 6, 6);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    // Keypad of two rows of three 14-pixel circles, 19 pixels apart across and 24 down; the last
    // column starts at 74 + 2 * 19 = 112 and ends at 126, inside the body's 60 to 140.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(74 + col * 19, 110 + row * 24, 14, 14));
    return pixmap;
}

} // namespace

TFrm_DVXInfo::TFrm_DVXInfo(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), true, parent), paDVXInfo(new QWidget(this)),
      lbDeviceName(new QLabel), Image1(new QLabel), lbSerial(new QLabel), lbDeviceTyp(new QLabel),
      lbSoftVersion(new QLabel), lbServiceDate(new QLabel), pcInformations(new QTabWidget),
      tbsAdditionInfo(new QWidget), tbsServiceInfo(new QWidget), edAddText(new QLineEdit),
      buSave(new QPushButton), buDelete(new QPushButton), meAdditionInfo(new QPlainTextEdit),
      meServiceInfo(new QPlainTextEdit) {
    m_texts.add(buSave, &QPushButton::setText, QT_TR_NOOP("Speichern"));
    m_texts.add(buDelete, &QPushButton::setText, QT_TR_NOOP("Löschen"));
    paDVXInfo->setAutoFillBackground(true);
    paDVXInfo->setStyleSheet(QStringLiteral("background: white"));
    auto* grid = new QVBoxLayout(paDVXInfo);

    auto* top = new QWidget;
    auto* topLayout = new QGridLayout(top);
    QFont big = lbDeviceName->font();
    big.setPointSize(20);
    big.setBold(true);
    lbDeviceName->setFont(big);
    topLayout->addWidget(lbDeviceName, 0, 0);
    auto* main = new QGroupBox;
    m_texts.add(main, &QGroupBox::setTitle, QT_TR_NOOP("Hauptinformationen"));
    auto* form = new QGridLayout(main);
    static const char* const captions[] = {QT_TR_NOOP("Seriennummer:"), QT_TR_NOOP("Gerätetyp:"),
                                           QT_TR_NOOP("Softwareversion:"), QT_TR_NOOP("Servicedatum:")};
    QLabel* values[] = {lbSerial, lbDeviceTyp, lbSoftVersion, lbServiceDate};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel;
        m_texts.add(label, &QLabel::setText, captions[i]);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(label, i, 0);
        form->addWidget(values[i], i, 1);
    }
    topLayout->addWidget(main, 1, 0);
    Image1->setFixedSize(331, 225);
    Image1->setAlignment(Qt::AlignCenter);
    // The picture spans both rows of column 1; the 200-pixel pixmap sits centred in the larger
    // fixed label.
    topLayout->addWidget(Image1, 0, 1, 2, 1, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(top);

    // Tab titles are left empty here and set by the lambda below, whose indexes 0 and 1 follow
    // this order of addTab.
    pcInformations->addTab(tbsAdditionInfo, QString());
    pcInformations->addTab(tbsServiceInfo, QString());
    m_texts.add([this] {
        pcInformations->setTabText(0, tr("Zusatz-Informationen"));
        pcInformations->setTabText(1, tr("Valmor-Service-Informationen"));
    });
    auto* addLayout = new QVBoxLayout(tbsAdditionInfo);
    auto* bar = new QHBoxLayout;
    bar->addWidget(edAddText, 1);
    bar->addWidget(buSave);
    bar->addWidget(buDelete);
    addLayout->addLayout(bar);
    meAdditionInfo->setReadOnly(true);
    meAdditionInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addLayout->addWidget(meAdditionInfo);
    auto* serviceLayout = new QVBoxLayout(tbsServiceInfo);
    serviceLayout->addWidget(meServiceInfo);
    pcInformations->setCurrentWidget(tbsAdditionInfo);
    grid->addWidget(pcInformations, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 41, 0, 0);
    layout->addWidget(paDVXInfo);
    connect(buSave, &QPushButton::clicked, this, &TFrm_DVXInfo::buSaveClick);
    connect(buDelete, &QPushButton::clicked, this, &TFrm_DVXInfo::buDeleteClick);
}

TFrm_DVXInfo::~TFrm_DVXInfo() {
    if (m_loader.joinable())
        m_loader.join();
}

void TFrm_DVXInfo::EnableControls(bool enable) {
    TVKX_DVXBaseFrame::EnableControls(enable);
    paDVXInfo->setVisible(enable);
}

void TFrm_DVXInfo::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    LoadInfo();
}

QStringList TFrm_DVXInfo::linesOfFile(const QByteArray& file) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(file);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // An empty or BOM-only file gives no lines rather than one empty line.
    if (text.isEmpty())
        return {};
    // The pattern tries \r\n before \n and \r, so CR LF counts as one break. "a\r\nb\r\n" splits
    // to a, b and an empty string, whose removal leaves two lines; "a\n\n" keeps a and one empty
    // line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A closing line break ends the last line; it starts none.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray TFrm_DVXInfo::fileOfLines(const QStringList& lines) {
    // These three bytes are the UTF-8 byte-order mark; an empty list yields just them, which
    // linesOfFile reads back as no lines.
    QByteArray file("\xEF\xBB\xBF");
    for (const QString& line : lines)
        file += line.toUtf8() + "\r\n";
    return file;
}

void TFrm_DVXInfo::setLines(QPlainTextEdit* box, const QStringList& lines) {
    box->setPlainText(lines.join(u'\n'));
}

QStringList TFrm_DVXInfo::lines(const QPlainTextEdit* box) const {
    const QString text = box->toPlainText();
    // Splitting an empty text would give one empty line, so empty text maps to no lines, as in
    // linesOfFile.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFrm_DVXInfo::LoadInfo() {
    FLoadReady = false;
    // Both buttons stay disabled until the additional-information file has been read with content.
    buSave->setEnabled(false);
    buDelete->setEnabled(false);
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (c == nullptr || !c->ConnectedWithDevice()) {
        // Nothing is loaded, so nothing keeps the page's tab change waiting.
        FLoadReady = true;
        return;
    }
    const int type = int(c->DeviceType());
    lbDeviceName->setText(TFrmDVX_Datenmodul::GetDeviceName(type));
    lbSerial->setText(c->GetDVXSeriealNo());
    lbDeviceTyp->setText(QString::number(type));
    lbSoftVersion->setText(QString::number(c->Version()));
    // Only device type 100 has a picture; any other type clears an earlier one.
    if (type == 100)
        Image1->setPixmap(modelPicture());
    else
        Image1->clear();
    EnableControls(true);

    // The service date and the two files are read one after the other on a thread of their own (the
    // connection runs one command at a time anyway); the frame waits for it when it goes, and each result
    // reaches the controls through this frame's event queue.
    if (m_loader.joinable())
        m_loader.join();
    // Assigning to a std::thread that is still joinable terminates the program, hence the join
    // above; the thread uses this and the connection pointer c.
    m_loader = std::thread([this, c] {
        QDate serviceDate;
        try {
            if (m_dm.OpenConfig(QString())) {
                const auto entry = m_dm.VKX_DVX_Config->GetConfigByName(QStringLiteral("service_date"));
                // Only a timestamp entry counts; its Value is seconds since the epoch in UTC, so
                // 86400 gives 2 January 1970. The configuration is closed again after the read.
                if (const auto* stamp = dynamic_cast<const TVKX_DVX_ConfigEntry_Timestamp*>(entry.get()))
                    serviceDate = QDateTime::fromSecsSinceEpoch(qint64(stamp->Value), Qt::UTC).date();
                m_dm.VKX_DVX_Config->close();
            }
        } catch (...) {
            // The service date stays empty.
        }
        // Posted whether or not a date was found, so FLoadReady always becomes true once the
        // thread gets here; the catch above makes sure it does.
        QMetaObject::invokeMethod(
            this,
            [this, serviceDate] {
                if (serviceDate.isValid())
                    lbServiceDate->setText(DisplayText::date(serviceDate));
                FLoadReady = true;
            },
            Qt::QueuedConnection);
        try {
            QByteArray stream;
            // A failed or empty read leaves the buttons disabled, so saving and deleting stay
            // unavailable until a later LoadInfo reads the file.
            if (c->read_file_to_stream(AddInfoFile, stream) && !stream.isEmpty()) {
                QMetaObject::invokeMethod(
                    this,
                    [this, text = linesOfFile(stream)] {
                        setLines(meAdditionInfo, text);
                        buSave->setEnabled(true);
                        buDelete->setEnabled(true);
                    },
                    Qt::QueuedConnection);
            }
            // The buffer is reused, so it is emptied before the second read.
            stream.clear();
            if (c->read_file_to_stream(ServiceInfoFile, stream) && !stream.isEmpty()) {
                QMetaObject::invokeMethod(
                    this, [this, text = linesOfFile(stream)] { setLines(meServiceInfo, text); },
                    Qt::QueuedConnection);
            }
        } catch (...) {
            // Files that cannot be read leave their text boxes empty.
        }
    });
}

void TFrm_DVXInfo::buSaveClick() {
    buSave->setEnabled(false);
    buDelete->setEnabled(false);
    QStringList text = lines(meAdditionInfo);
    // Appends one line like "<DateTimeToStr(now)>: text"; an empty edit still adds the stamp, and
    // the edit is not cleared.
    text << QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), edAddText->text());
    setLines(meAdditionInfo, text);
    writeAddInfo();
}

void TFrm_DVXInfo::buDeleteClick() {
    buSave->setEnabled(false);
    buDelete->setEnabled(false);
    QStringList text = lines(meAdditionInfo);
    // With no lines left nothing is removed, but the file is still written, as the byte-order mark
    // alone.
    if (!text.isEmpty())
        text.removeLast();
    setLines(meAdditionInfo, text);
    writeAddInfo();
}

void TFrm_DVXInfo::writeAddInfo() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    // Without a connection nothing is written and the buttons stay disabled.
    if (c == nullptr)
        return;
    // Connected before the save so an emission during save_Stream_To_DVX is caught too; being
    // single-shot, it disconnects after the first OnDataPosted, so each write gets at most one
    // call.
    connect(c, &TVKX_DVX_COM::OnDataPosted, this, &TFrm_DVXInfo::AddInfoPosted, Qt::SingleShotConnection);
    // Writes the box's content, which setLines has just set to the edited list.
    c->save_Stream_To_DVX(fileOfLines(lines(meAdditionInfo)), AddInfoFile);
}

void TFrm_DVXInfo::AddInfoPosted(TVKX_DVX_COM*, bool success) {
    if (!success && m_dm.ui())
        m_dm.ui()->showMessage(tr("Vorgang fehlgeschlagen!"));
    buSave->setEnabled(true);
    buDelete->setEnabled(true);
}

void TFrm_DVXInfo::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_texts.retranslate();
}
