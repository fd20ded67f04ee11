#pragma once

#include "TVKX_DVX_Link.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmDVX_Datenmodul;

// The link settings: which of the connected link adapters the DVX side uses (stored in SET.INI, section
// "Link", key "current"), its firmware version, and renaming it.
class TFrm_LinkSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_LinkSettings(TFrmDVX_Datenmodul& dm, QWidget* parent = nullptr);

    // Fills the list (the stored adapter selected, else the first connected one); false (after the message)
    // when no adapter is connected, and then the dialog is not to be shown.
    bool FormShow();
    // Shows the dialog modally when an adapter can be selected.
    static void ShowModal(TFrmDVX_Datenmodul& dm, QWidget* parent);

    void FillLinks(bool keepIndex);
    void cobLinksChange();
    void Button2Click();
    void StoreCurrentLink(std::uint64_t cpuNumber);
    void done(int result) override;

    QComboBox* cobLinks;
    QLabel* lbFirm;
    QLineEdit* Edit1;
    QPushButton* Button2;
    QPushButton* buClose;

private:
    void showMessage(const QString& text) const;

    TFrmDVX_Datenmodul& m_dm;
    std::vector<TVKX_DVX_LinkDevice> m_links;
    int FItemIndex = -1;
};
