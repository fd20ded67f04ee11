#pragma once

#include "FieldCaptions.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTableWidget;
class TfrmDatenModul;
class WindowUi;

// The field-caption editor: edits the captions of one table's fields (the Design row of the table and the
// current device type). Tabelle is set before the dialog is shown: "Daten", "Dokumente" or "Adressen".
class TfrmSpaltenbeschriftung : public QDialog {
    Q_OBJECT
public:
    TfrmSpaltenbeschriftung(TfrmDatenModul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmSpaltenbeschriftung() override;

    QString Tabelle;
    QString Device() const;
    QString Zusatz() const;

    // Fills the list (called when the dialog is shown).
    void FormShow();
    // OK: stores the list in the row and closes the dialog.
    void BitBtn2Click();
    // Imports a caption file chosen by the user.
    void Bt_LoadFromFileClick();
    // A click on the list: with Shift held the import button appears, without it it disappears.
    void ValueListEditor1Click(Qt::KeyboardModifiers modifiers);

    // The list as (field, caption) in its order.
    QList<FieldCaptions::Entry> listEntries() const;

    QTableWidget* ValueListEditor1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    QPushButton* Bt_LoadFromFile;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList(const QList<FieldCaptions::Entry>& entries);
    void showError(const QString& className, const QString& message);

    TfrmDatenModul& m_dm;
    WindowUi* m_ui;
    std::unique_ptr<FieldCaptionEditor> m_editor;
};
