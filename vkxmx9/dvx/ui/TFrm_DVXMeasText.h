#pragma once

#include "LanguageTexts.h"
#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"
#include "TVKX_DVX_MDE.h"

#include <memory>

class QPushButton;
class QToolButton;
class QTreeWidget;

// The measurement texts read from a device with the language texts that name their menus; shared by the
// list frame that read it and the add/edit frame opened from it.
struct DvxMdeModel {
    LanguageTexts texts;
    TVKX_DVX_MDE_CONFIG config{texts};
};

// The "Mobile Datenerfassung" tab: the device's measurement texts grouped by measuring menu, ordered by id;
// entries are deleted here, added and edited in TFrm_DVXAddMeasText (opened through the page), and the whole
// definition is exported to or imported from an exchange file (*.MDE, the device file byte for byte).
class TFrm_DVXMeasText : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    static constexpr qint64 MaxImportSize = 1 << 20;

    TFrm_DVXMeasText(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent);

    const std::shared_ptr<DvxMdeModel>& MDE() const { return FMde; }
    // Menu id and entry id of the selected entry; both unchanged when none is selected.
    void GetSelectedMenuItem(quint32& menuId, quint32& entryId) const;
    // The entry to select after the next fill.
    void SetMdeIds(quint32 menuId, quint32 entryId);

    void LoadFromDevice();
    void ReadMde();
    void FillList();
    void buDeleteClick();
    void btExMDEClick();
    void btImpMDEClick();
    bool SaveMdeToDevice();

    QTreeWidget* LvMDE;
    QToolButton* btImpMDE;
    QToolButton* btExMDE;
    QWidget* Panel1;
    QPushButton* buAdd;
    QPushButton* BuEdit;
    QPushButton* buDelete;

signals:
    void OnTableDblClick(QObject* sender);

protected:
    void EnableControls(bool enable) override;
    void InitFrame() override;
    void DeviceConnected(TVKX_DVX_COM* connection) override;
    // Another language: the captions follow at once.
    void changeEvent(QEvent* event) override;

private:
    void showMessage(const QString& text) const;

    std::shared_ptr<DvxMdeModel> FMde;
    quint32 FMdeMenuId = 0;
    quint32 FMdeEntryId = 0;
    ShownTexts m_texts{"TFrm_DVXMeasText"};
};

// Adding a measurement text to a menu, or editing one; saving writes the whole definition to the device and
// goes back to the list.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TFrm_DVXAddMeasText : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    enum TValueTypEnum { Text = 0, CheckBox = 1, Signatur = 2, Drop_Down = 3 };
    // The measuring menus offered for new entries.
    static const QList<quint32> OfferedMenus;

    // Add mode.
    TFrm_DVXAddMeasText(TFrmDVX_Datenmodul& dm, std::shared_ptr<DvxMdeModel> mde, QString caption,
                        QWidget* parent);
    // Edit mode: the entry with this id of the menu with this id, which must exist.
    TFrm_DVXAddMeasText(TFrmDVX_Datenmodul& dm, std::shared_ptr<DvxMdeModel> mde, quint32 menuId,
                        quint32 entryId, QString caption, QWidget* parent);
    ~TFrm_DVXAddMeasText() override;

    // The menu's id and the edited entry's id; both 0 when no menu is set.
    void GetMenuItemIds(quint32& menuId, quint32& entryId) const;

    void buAddClick();
    void buDeleteClick();
    void cobMenuItemChange();
    void cobTypesChange();
    void buOKClick();

    QLabel* lbID;
    QComboBox* cobMenuItem;
    QLineEdit* edName;
    QComboBox* cobTypes;
    QCheckBox* cbSave;
    QCheckBox* cbPrint;
    QLineEdit* edDropDownValue;
    QPushButton* buAdd;
    QPushButton* buDelete;
    QListWidget* lboxDropDown;
    QPushButton* buSave;

protected:
    void InitFrame() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Another language: the captions follow at once.
    void changeEvent(QEvent* event) override;

private:
    void build();
    void ShowEntry(const TVKX_DVX_Mde_Entry& entry);
    void UpdateDropDownControls();
    void SaveEntryToDevice();
    void showMessage(const QString& text) const;

    std::shared_ptr<DvxMdeModel> FMde;
    TVKX_DVX_Mde_MenuItem* FMdeMenuItem = nullptr;
    TVKX_DVX_Mde_Entry* FMdeEntry = nullptr;
    std::unique_ptr<TVKX_DVX_Mde_Entry> m_newEntry; // add mode, until saved
    quint32 FEntryId = 0;
    TValueTypEnum FValueTypEnum = Text;
    ShownTexts m_texts{"TFrm_DVXAddMeasText"};
};

// Drop-down values as one line: separated by commas, a value with blanks, commas or quotes in quotes.
QString dvxCommaText(const QStringList& values);
