/*
 * Edits one row of the Company table, picked by its ID, in a dialog. Fields() drives everything:
 * the constructor makes one line edit per entry in that order, and load() and OKClick() both rely
 * on edits[i] matching Fields()[i]. The constructor loads the row at once, so a missing row throws
 * DatabaseError out of the constructor. OK writes only the text fields, while the logo button
 * stores a new picture in the Logo column straight away, separately from OK. companyRowFor is
 * static and finds or creates the Company row for a given Type.
 */
#include "TfrmFirmendaten.h"

#include "DatabaseError.h"
#include "RecordCopy.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <typeinfo>

namespace {
// Table name and key column used by every SqlRow in this dialog.
const QString Table = QStringLiteral("Company");
const QString Key = QStringLiteral("ID");
} // namespace

// Pairs of column name and untranslated label. QT_TR_NOOP only marks a label for translation;
// tr(label) in the constructor translates it. The order here sets the index of each line edit.
const QList<std::pair<const char*, const char*>>& TfrmFirmendaten::Fields() {
    static const QList<std::pair<const char*, const char*>> fields = {
        {"Company", QT_TR_NOOP("Firma")},      {"Department", QT_TR_NOOP("Abteilung")},
        {"Name", QT_TR_NOOP("Nachname")},      {"FirstName", QT_TR_NOOP("Vorname")},
        {"ExtraInfo1", QT_TR_NOOP("Zusatz1")}, {"ExtraInfo2", QT_TR_NOOP("Zusatz2")},
        {"ExtraInfo3", QT_TR_NOOP("Zusatz3")}, {"Street", QT_TR_NOOP("Straße")},
        {"PostCode", QT_TR_NOOP("PLZ")},       {"City", QT_TR_NOOP("Ort")},
        {"Phone", QT_TR_NOOP("Telefon")},      {"Fax", QT_TR_NOOP("Fax")},
        {"Email", QT_TR_NOOP("E-Mail")},       {"Homepage", QT_TR_NOOP("Website")},
    };
    return fields;
}

TfrmFirmendaten::TfrmFirmendaten(TfrmDatenModul& dm, WindowUi& ui, qint64 companyId, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ui(ui), m_id(companyId) {
    setObjectName(QStringLiteral("frmFirmendaten"));
    auto* form = new QFormLayout;
    for (const auto& [field, label] : Fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(field));
        // PostCode is limited to 10 characters and every other field to 50.
        edit->setMaxLength(field == std::string_view("PostCode") ? 10 : 50);
        form->addRow(tr(label), edit);
        edits << edit;
    }
    Logo = new QLabel(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setMinimumSize(160, 90);
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setFrameShape(QFrame::StyledPanel);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(40);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(Logo, 1);
    logoRow->addWidget(Button1, 0, Qt::AlignTop);
    form->addRow(tr("Bild für Berichte"), logoRow);

    OK = new QPushButton(tr("OK"), this);
    OK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    connect(Button1, &QPushButton::clicked, this, &TfrmFirmendaten::Button1Click);
    connect(OK, &QPushButton::clicked, this, [this] {
        if (OKClick())
            accept();
    });
    // Loading runs inside the constructor, so a DatabaseError from load() reaches whoever creates
    // the dialog.
    load();
}

// Matches Type without regard to case and returns the lowest ID if several rows match. If none
// matches, it inserts a new row with only Type set and returns the key that insert() yields. A
// failing query throws with the driver text trimmed.
qint64 TfrmFirmendaten::companyRowFor(TfrmDatenModul& dm, const QString& type) {
    QSqlQuery q(dm.UniConnection1());
    q.prepare(QStringLiteral("SELECT ID FROM Company WHERE UPPER(Type) = UPPER(?) ORDER BY ID"));
    q.addBindValue(type);
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed());
    if (q.next())
        return q.value(0).toLongLong();
    SqlRow row(dm, Table);
    row.setValue(u"Type", type);
    return row.insert().toLongLong();
}

void TfrmFirmendaten::load() {
    SqlRow row(m_dm, Table);
    if (!row.load(Key, m_id))
        throw DatabaseError(tr("Die Firmendaten sind nicht mehr vorhanden."));
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(row.value(QString::fromLatin1(Fields()[i].first)).toString());
    showLogo(row.value(u"Logo").toByteArray());
}

void TfrmFirmendaten::showLogo(const QByteArray& bytes) {
    // The raw bytes are kept so each resize rescales from the original picture, not from an
    // already scaled pixmap.
    m_logo = bytes;
    QPixmap pixmap;
    if (!bytes.isEmpty())
        pixmap.loadFromData(bytes);
    // Empty or undecodable bytes clear the label. Otherwise the picture is fitted into the
    // contents area with its aspect ratio kept: for example, 400 by 200 in 160 by 90 gives a
    // factor of min(0.4, 0.45), so 160 by 80.
    Logo->setPixmap(pixmap.isNull() ? QPixmap()
                                    : pixmap.scaled(Logo->contentsRect().size(), Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
}

void TfrmFirmendaten::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Rescales the logo to the new label size after every resize.
    showLogo(m_logo);
}

// Writes every text field to the row with m_id. It returns true only when the update succeeds, and
// the OK handler accepts the dialog only then, so after a shown error the dialog stays open.
bool TfrmFirmendaten::OKClick() {
    try {
        SqlRow row(m_dm, Table);
        for (int i = 0; i < edits.size(); ++i)
            row.setValue(QString::fromLatin1(Fields()[i].first), edits[i]->text());
        row.update(Key, m_id);
        return true;
    } catch (const DatabaseError& e) {
        m_ui.showException(e.className(), e.message());
    }
    return false;
}

// Lets the user pick a JPEG or BMP file and stores it as the logo right away, without waiting for
// OK. Cancelling (an empty name) does nothing.
void TfrmFirmendaten::Button1Click() {
    const QString file = m_ui.getOpenFileName(
        this, QString(), QString(),
        tr("Alle (*.jpg *.jpeg *.bmp);;JPEG-Grafikdatei (*.jpg);;JPEG-Grafikdatei (*.jpeg);;"
           "Bitmaps (*.bmp)"));
    if (file.isEmpty())
        return;
    // The picture is converted to a bitmap in memory; no scratch file is written.
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_ui.showException(QStringLiteral("EInvalidGraphic"),
                           reader.errorString() + QStringLiteral(": ") + file);
        return;
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Every picture, JPEG included, is stored as BMP bytes, so this path always writes BMP data to
    // the Logo column.
    if (!image.save(&buffer, "BMP")) {
        m_ui.showException(QStringLiteral("EInvalidGraphic"), file);
        return;
    }
    try {
        SqlRow row(m_dm, Table);
        row.setValue(u"Logo", bmp);
        row.update(Key, m_id);
        // The preview changes only after the database write has succeeded.
        showLogo(bmp);
    } catch (const DatabaseError& e) {
        m_ui.showException(e.className(), e.message());
    }
}
