#pragma once

#include "CaptionListDialog.h"

#include <memory>

class TfrmDatenModul;
class WindowUi;

// The field-caption editor: edits the captions of one table's fields (the Design row of the table and the
// current device type). Tabelle is set before the dialog is shown: "Daten", "Dokumente" or "Adressen".
class TfrmSpaltenbeschriftung : public CaptionListDialog {
    Q_OBJECT
public:
    TfrmSpaltenbeschriftung(TfrmDatenModul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmSpaltenbeschriftung() override;

    QString Tabelle;
    QString Device() const;
    QString Zusatz() const;

    void FormShow() override;
    void BitBtn2Click() override;
    void Bt_LoadFromFileClick() override;

private:
    WindowUi& ui() const;

    TfrmDatenModul& m_dm;
    WindowUi* m_ui;
    std::unique_ptr<FieldCaptionEditor> m_editor;
};
