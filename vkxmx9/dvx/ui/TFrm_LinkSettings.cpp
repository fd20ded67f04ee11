/*
 * Lists the connected link adapters, shows the chosen one's firmware version, renames it, and
 * stores the selection in the ini file whenever the dialog closes with an adapter selected.
 * ShowModal creates the dialog, and FormShow fills it and decides whether it is shown at all.
 * m_links is filled in the same order as the combo box, so one index serves both. Renaming reloads
 * the list and keeps the selection through FItemIndex.
 */
#include "TFrm_LinkSettings.h"

#include "IniFile.h"
#include "TFrmDVX_Datenmodul.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrm_LinkSettings::TFrm_LinkSettings(TFrmDVX_Datenmodul& dm, QWidget* parent)
    : QDialog(parent), cobLinks(new QComboBox(this)), lbFirm(new QLabel(this)), Edit1(new QLineEdit(this)),
      Button2(new QPushButton(tr("Ändern"), this)), buClose(new QPushButton(tr("Schließen"), this)),
      m_dm(dm) {
    setWindowTitle(tr("LINK Einstellungen"));
    setFixedSize(422, 154);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("akt. LINK:"), this), 0, 0);
    grid->addWidget(cobLinks, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("akt. Firmware:"), this), 1, 0);
    grid->addWidget(lbFirm, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Name:"), this), 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(Button2, 2, 2);
    grid->addWidget(buClose, 3, 2);
    connect(cobLinks, &QComboBox::activated, this, &TFrm_LinkSettings::cobLinksChange);
    connect(Button2, &QPushButton::clicked, this, &TFrm_LinkSettings::Button2Click);
    connect(buClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrm_LinkSettings::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

// m_links and the combo items must always be refilled together, or a combo index would point at
// the wrong adapter.
void TFrm_LinkSettings::FillLinks(bool keepIndex) {
    m_links = TVKX_DVX_Link::GetLinkList();
    cobLinks->clear();
    for (const TVKX_DVX_LinkDevice& link : m_links)
        cobLinks->addItem(link.Name);
    const std::uint64_t chosen = m_dm.GetLinkIDFromIni();
    if (keepIndex) {
        // For example, with FItemIndex 2, a reloaded list of three adapters keeps the third one
        // selected; a list of two leaves nothing selected. The name and firmware fields are left
        // as they are.
        cobLinks->setCurrentIndex(FItemIndex < cobLinks->count() ? FItemIndex : -1);
        return;
    }
    cobLinks->setCurrentIndex(-1);
    // A stored value of 0 means nothing stored, so the loop does not run.
    for (std::size_t i = 0; chosen != 0 && i < m_links.size(); ++i) {
        if (m_links[i].CpuNumber == chosen) {
            cobLinks->setCurrentIndex(int(i));
            Edit1->setText(m_links[i].Name);
            return;
        }
    }
    // Nothing stored, or the stored adapter is not connected (replaced, unplugged): the first present one is
    // offered, so that the user can choose among those there are.
    if (!m_links.empty()) {
        // The name field is not filled on this path.
        cobLinks->setCurrentIndex(0);
        lbFirm->setText(QString::number(m_links.front().FirmwareVersion));
    }
}

bool TFrm_LinkSettings::FormShow() {
    FillLinks(false);
    const int index = cobLinks->currentIndex();
    // This is -1 only when m_links is empty, because FillLinks otherwise selects the stored
    // adapter or the first one.
    if (index < 0) {
        showMessage(tr("Es ist kein LINK verbunden!"));
        return false;
    }
    // This is also needed for the stored adapter, whose firmware FillLinks does not show.
    lbFirm->setText(QString::number(m_links[std::size_t(index)].FirmwareVersion));
    return true;
}

void TFrm_LinkSettings::ShowModal(TFrmDVX_Datenmodul& dm, QWidget* parent) {
    // The dialog lives only for this call; it runs only when an adapter is selected.
    TFrm_LinkSettings dialog(dm, parent);
    if (dialog.FormShow())
        dialog.exec();
}

// Connected to activated, so it runs only on the user's choice and not on the setCurrentIndex
// calls in FillLinks.
void TFrm_LinkSettings::cobLinksChange() {
    const int index = cobLinks->currentIndex();
    if (index < 0)
        return;
    Edit1->setText(m_links[std::size_t(index)].Name);
    lbFirm->setText(QString::number(m_links[std::size_t(index)].FirmwareVersion));
}

void TFrm_LinkSettings::Button2Click() {
    if (Edit1->text().isEmpty()) {
        showMessage(tr("Sie müssen zuerst einen Namen für das LINK eingeben!"));
        return;
    }
    const int index = cobLinks->currentIndex();
    if (index < 0)
        return;
    // Saved before renaming so that FillLinks(true) selects the same row after the reload.
    FItemIndex = index;
    if (m_dm.VKX_Link->SetLinkName(m_links[std::size_t(index)].CpuNumber, Edit1->text().toLatin1()))
        FillLinks(true);
    else
        showMessage(tr("Speichern des Namens für das LINK fehlgeschlagen!"));
}

void TFrm_LinkSettings::StoreCurrentLink(std::uint64_t cpuNumber) {
    IniFile(m_dm.GetIniPath())
        .writeString(QStringLiteral("Link"), QStringLiteral("current"), QString::number(quint64(cpuNumber)));
}

// Both accept and reject end here, so closing by Escape or the window's close button also stores
// the selection.
void TFrm_LinkSettings::done(int result) {
    // Every close with a selection stores it.
    const int index = cobLinks->currentIndex();
    if (cobLinks->count() > 0 && index >= 0)
        StoreCurrentLink(m_links[std::size_t(index)].CpuNumber);
    QDialog::done(result);
}
