/*
 * Shows one Documents row in a dialog: its description and info in editors, and its stored
 * document as a caption in a label, which it can also write back. LoadOLE loads the row, runs the
 * dialog modally, and only after it closes asks isModified and documentBlob whether and what to
 * store; the dialog itself writes only description and info, on OK. The document state lives in
 * m_doc, m_loaded and m_openedCopy. Loading a file sets m_loaded, while a double click writes a
 * private copy whose path m_openedCopy keeps, so currentContent later reads back what the desktop
 * application saved there.
 */
#include "TfrmOLE.h"

#include "DatabaseError.h"
#include "RegularFile.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

#include <unistd.h>

TfrmOLE::TfrmOLE(TfrmDatenModul& dm, DocumentRow row, WindowUi* ui, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_row(std::move(row)), m_ui(ui),
      m_doc(StoredDocument::fromBlob(m_row.document)) {
    setObjectName(QStringLiteral("frmOLE"));
    setWindowTitle(tr("Dokumente"));
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    DBEdit1 = new QLineEdit(m_row.description, panel);
    DBMemo1 = new QPlainTextEdit(m_row.info, panel);
    DBMemo1->setMaximumHeight(80);
    Button1 = new QPushButton(tr("Datei Laden"), panel);
    BitBtn1 = new QPushButton(tr("OK"), panel);
    grid->addWidget(new QLabel(tr("Beschreibung"), panel), 0, 0);
    grid->addWidget(DBEdit1, 0, 1);
    grid->addWidget(Button1, 0, 2);
    grid->addWidget(new QLabel(tr("Info"), panel), 1, 0);
    grid->addWidget(DBMemo1, 1, 1);
    grid->addWidget(BitBtn1, 1, 2, Qt::AlignTop);

    OleContainer1 = new QLabel(this);
    OleContainer1->setAlignment(Qt::AlignCenter);
    OleContainer1->setWordWrap(true);
    OleContainer1->setTextFormat(Qt::PlainText);
    OleContainer1->setFrameShape(QFrame::StyledPanel);
    OleContainer1->setMinimumSize(320, 160);
    OleContainer1->setToolTip(tr("Doppelklicken zum Bearbeiten / Betrachten"));
    // A QLabel has no double-click signal, so the filter routes double clicks to
    // OleContainer1DblClick.
    OleContainer1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OleContainer1, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    showDocument();
}

WindowUi& TfrmOLE::ui() const {
    // Without a WindowUi from the caller, the shared QtWindowUi instance answers.
    return m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
}

bool TfrmOLE::eventFilter(QObject* watched, QEvent* event) {
    if (watched == OleContainer1 && event->type() == QEvent::MouseButtonDblClick) {
        OleContainer1DblClick();
        // Returning true consumes the double click so the label does not also handle it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmOLE::showDocument() {
    switch (m_doc.kind) {
    case StoredDocument::Kind::Empty:
        OleContainer1->setText(QString());
        OleContainer1->setEnabled(false);
        break;
    case StoredDocument::Kind::File:
        // The byte count is clamped to INT_MAX because the %n of tr takes an int, while a blob
        // read from the table is not bounded by MaxDocumentSize.
        OleContainer1->setText(
            m_doc.fileName + QStringLiteral("\n") +
            tr("%n Byte(s)", nullptr, static_cast<int>(std::min<qsizetype>(m_doc.content.size(), INT_MAX))));
        OleContainer1->setEnabled(true);
        break;
    case StoredDocument::Kind::Legacy:
        OleContainer1->setText(
            tr("Dieses Dokument wurde von einer älteren Programmversion als eingebettetes Objekt "
               "gespeichert und kann nicht geöffnet werden. Es bleibt unverändert erhalten."));
        // A legacy object stays enabled so a double click can repeat this text as a message.
        OleContainer1->setEnabled(true);
        break;
    }
}

void TfrmOLE::Button1Click() {
    const QString path = ui().getOpenFileName(this, Button1->text(), QString(), tr("Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    // Only a regular file: a link to a device or a named pipe is refused before anything is read.
    QString error;
    const int fd = RegularFile::openForReading(path, &error);
    QFile f;
    // When the descriptor opened but QFile could not take it, it is closed here; after a
    // successful open, AutoCloseHandle leaves closing it to f.
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        // The RegularFile error when no descriptor was opened, else the path with QFile's reason.
        ui().showException(QStringLiteral("EFOpenError"),
                           fd < 0 ? error : path + QStringLiteral(": ") + f.errorString());
        return;
    }
    // The size is checked before reading, and the read is capped at MaxDocumentSize as well.
    if (f.size() > MaxDocumentSize) {
        ui().showMessage(tr("Die Datei ist zu groß: ") + path);
        return;
    }
    m_doc.kind = StoredDocument::Kind::File;
    m_doc.fileName = QFileInfo(path).fileName();
    m_doc.content = f.read(MaxDocumentSize);
    // Forgetting an earlier opened copy makes currentContent return the loaded bytes, and m_loaded
    // makes isModified true even when they equal the stored ones.
    m_openedCopy.clear();
    m_loaded = true;
    showDocument();
}

void TfrmOLE::BitBtn1Click() {
    // Only changed texts are written. m_row takes them only after saveTexts succeeded, and a
    // failure returns before accept, so the dialog stays open and a later OK tries again.
    if (DBEdit1->text() != m_row.description || DBMemo1->toPlainText() != m_row.info) {
        DocumentRow changed = m_row;
        changed.description = DBEdit1->text();
        changed.info = DBMemo1->toPlainText();
        try {
            changed.saveTexts(m_dm.UniConnection1());
            m_row.description = changed.description;
            m_row.info = changed.info;
        } catch (const DatabaseError& e) {
            ui().showException(e.className(), e.message());
            return;
        }
    }
    accept();
}

void TfrmOLE::OleContainer1DblClick() {
    if (m_doc.kind == StoredDocument::Kind::Legacy) {
        ui().showMessage(OleContainer1->text());
        return;
    }
    if (m_doc.kind != StoredDocument::Kind::File)
        return;
    QString type;
    // On refusal, type holds the detected kind of content, shown after the file name.
    if (!DocumentFiles::isOpenableType(m_doc.fileName, m_doc.content, &type)) {
        ui().showMessage(tr("Dokumente dieser Art werden aus Sicherheitsgründen nicht geöffnet: ") +
                         m_doc.fileName + QStringLiteral(" (") + type + u')');
        return;
    }
    // The copy the user edits becomes the document when the window is left; a second copy starts from the
    // edits made in the first.
    m_doc.content = currentContent();
    QString error;
    const QString path = DocumentFiles::writePrivateCopy(m_doc, &error);
    if (path.isEmpty()) {
        ui().showException(QStringLiteral("EFCreateError"), error);
        return;
    }
    if (!ui().openWithDesktop(path)) {
        ui().showMessage(tr("Für diese Datei ist kein Programm zum Öffnen eingerichtet: ") + path);
        return;
    }
    // The path is kept only when the opener started; after a failure an earlier copy stays the one
    // read back.
    m_openedCopy = path;
}

QByteArray TfrmOLE::currentContent() const {
    // The opened copy is read on each call, so saves made after the double click count. An
    // unreadable copy or one over MaxDocumentSize falls back to m_doc.content.
    if (m_openedCopy.isEmpty())
        return m_doc.content;
    QFile f(m_openedCopy);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxDocumentSize)
        return m_doc.content;
    return f.readAll();
}

bool TfrmOLE::isModified() const {
    if (m_doc.kind != StoredDocument::Kind::File)
        return false;
    // Compared with the row's stored blob parsed anew; Empty and Legacy documents never count as
    // modified.
    return m_loaded || currentContent() != StoredDocument::fromBlob(m_row.document).content;
}

QByteArray TfrmOLE::documentBlob() const {
    if (m_doc.kind != StoredDocument::Kind::File)
        return m_row.document;
    return StoredDocument::toBlob(m_doc.fileName, currentContent());
}

bool LoadOLE(TfrmDatenModul& dm, qlonglong documentId, WindowUi* ui, QWidget* parent) {
    // Resolved before the try so the catch can report with it.
    WindowUi& answer = ui ? *ui : static_cast<WindowUi&>(QtWindowUi::instance());
    try {
        DocumentRow row = DocumentRow::load(dm.UniConnection1(), documentId);
        // row is passed by value, so the window gets a copy and this row keeps the loaded fields
        // until document is replaced below.
        TfrmOLE window(dm, row, ui, parent);
        window.exec();
        if (!window.isModified())
            return false;
        row.document = window.documentBlob();
        row.saveDocument(dm.UniConnection1());
        return true;
    } catch (const DatabaseError& e) {
        answer.showException(e.className(), e.message());
        return false;
    }
}
