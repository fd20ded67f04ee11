/*
 * Connects the caption list dialog to a FieldCaptionEditor for the table named in Tabelle.
 * FormShow makes a fresh editor and fills the list with its current captions; BitBtn2Click saves
 * the list through it; Bt_LoadFromFileClick fills the list from a chosen CDT file. Database errors
 * go to the given window's exception box, or to the shared standard dialogs when none was given.
 */
#include "TfrmSpaltenbeschriftung.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QPushButton>

TfrmSpaltenbeschriftung::TfrmSpaltenbeschriftung(TfrmDatenModul& dm, WindowUi* ui, QWidget* parent)
    : CaptionListDialog(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("frmSpaltenbeschriftung"));
}

TfrmSpaltenbeschriftung::~TfrmSpaltenbeschriftung() = default;

QString TfrmSpaltenbeschriftung::Device() const {
    return m_editor ? m_editor->Device() : QString();
}

QString TfrmSpaltenbeschriftung::Zusatz() const {
    return m_editor ? m_editor->Zusatz() : QString();
}

WindowUi& TfrmSpaltenbeschriftung::ui() const {
    return m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
}

void TfrmSpaltenbeschriftung::FormShow() {
    // A new editor on each show, so a Tabelle set since the last show takes effect; Device() and
    // Zusatz() give empty strings until an editor exists.
    m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    setWindowTitle(m_editor->Device());
    try {
        fillList(m_editor->currentCaptions());
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
}

void TfrmSpaltenbeschriftung::BitBtn2Click() {
    // The buttons make the editor themselves in case FormShow has not run.
    if (!m_editor)
        m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    try {
        m_editor->save(listEntries());
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
        // After a failed save the dialog stays open and the list keeps its entries.
        return;
    }
    accept();
}

void TfrmSpaltenbeschriftung::Bt_LoadFromFileClick() {
    if (!m_editor)
        m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    const QString file = ui().getOpenFileName(this, Bt_LoadFromFile->text(), AppFolders::programFolder(),
                                              QStringLiteral("CDT (%1.CDT)").arg(m_editor->Device()));
    if (file.isEmpty())
        return;
    try {
        fillList(m_editor->importFile(file));
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
}
