#pragma once

#include "DocumentStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmDatenModul;
class WindowUi;

// The document window: description and info of a Documents row and its document, which a double click hands
// to the desktop's opener as a private temporary copy. "Datei Laden" replaces the document by a file.
class TfrmOLE : public QDialog {
    Q_OBJECT
public:
    TfrmOLE(TfrmDatenModul& dm, DocumentRow row, WindowUi* ui = nullptr, QWidget* parent = nullptr);

    // "Datei Laden": replaces the document by a file the user chooses.
    void Button1Click();
    // "OK": writes description and info when they changed, then closes.
    void BitBtn1Click();
    // Double click on the document: opens a private copy with the desktop's opener.
    void OleContainer1DblClick();

    // True when the document differs from the stored one: a file was loaded, or the opened copy was changed
    // and saved by its application.
    bool isModified() const;
    // The document as it is to be stored.
    QByteArray documentBlob() const;
    const StoredDocument& document() const { return m_doc; }

    QLineEdit* DBEdit1;      // description
    QPlainTextEdit* DBMemo1; // info
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QLabel* OleContainer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDocument();
    QByteArray currentContent() const;
    WindowUi& ui() const;

    TfrmDatenModul& m_dm;
    DocumentRow m_row;
    WindowUi* m_ui;
    StoredDocument m_doc;
    QString m_openedCopy;
    bool m_loaded = false;
};

// Shows the document of the Documents row with this ID in the document window and, afterwards, stores the
// document when it was changed. True when the row was written.
bool LoadOLE(TfrmDatenModul& dm, qlonglong documentId, WindowUi* ui = nullptr, QWidget* parent = nullptr);
