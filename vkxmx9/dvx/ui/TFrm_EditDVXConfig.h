#pragma once

#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"
#include "TVKX_DVX_Config_Wrapper.h"

#include <functional>

class QGroupBox;
class QHBoxLayout;
class QLabel;

// The configuration editor of one option: a row per entry of the open device configuration that belongs to
// the option, each with a control of the entry's type, its default and limits. Every change is stored in the
// open configuration and written at once, as a whole file, to the device; a value the configuration refuses
// is neither stored nor written, and the control shows the stored value again.
//
// Each editing control carries its entry's key in its name after a prefix: "CB" check box, "ED" edit, "COB"
// combo box, "DTP" date picker, "ME" multi-line text box.
class TFrm_EditDVXConfig : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    TFrm_EditDVXConfig(TFrmDVX_Datenmodul& dm, const QString& optionName, QWidget* parent);
    ~TFrm_EditDVXConfig() override;

    quint32 OptionId() const { return FOptionId; }
    // Builds the rows of the option's entries.
    void SetOptionId(quint32 value);

    // The handlers of the controls: leaving an edit, date picker or text box; clicking a check box; choosing
    // in a combo box.
    void ControlExit(QWidget* control);
    void CheckBoxClick(QWidget* control);
    void ComboBoxChange(QWidget* control);

    QGroupBox* gbEntries;
    // The option's name in the language shown (empty before SetOptionId found an entry).
    QString optionTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Another language: the option's name, the entries' names, defaults and limits follow at once.
    void changeEvent(QEvent* event) override;

private:
    QHBoxLayout* newRow(const TVKX_DVX_ConfigEntry& entry);
    QLabel* addLabel(QHBoxLayout* row, const QString& text, int width);
    // A label whose text is formed again in each new language.
    QLabel* addLabel(QHBoxLayout* row, const std::function<QString()>& text, int width);
    void AddBoolRow(const TVKX_DVX_ConfigEntry_Bool& entry);
    template <typename Entry> void AddNumberRow(const Entry& entry, bool isSigned);
    void AddSingleRow(const TVKX_DVX_ConfigEntry_Single& entry);
    void AddStringRow(const TVKX_DVX_ConfigEntry_String& entry);
    void AddTimestampRow(const TVKX_DVX_ConfigEntry_Timestamp& entry);
    void AddEnumRow(const TVKX_DVX_ConfigEntry_Enum& entry);
    void watchExit(QWidget* control);
    // Shows the stored value of the entry in its control again.
    void showValue(QWidget* control, const TVKX_DVX_ConfigEntry& entry);
    // After the configuration took a value: the entry's copy follows and the file is written.
    void taken(quint32 key);
    void refused(QWidget* control, const TVKX_DVX_ConfigEntry& entry);
    // Stores a control's value through the setter: taken or refused.
    void apply(QWidget* control, const char* prefix, const std::function<bool(quint32)>& set);
    void SaveConfigToDevice();
    void showMessage(const QString& text) const;
    static quint32 keyOf(const QWidget* control, const char* prefix);

    quint32 FOptionId = 0;
    QString FOptionTextId;
    TVKX_DVX_Config_Wrapper::EntryMap FConfigList;
    QList<QWidget*> m_watched;
    ShownTexts m_texts{"TFrm_EditDVXConfig"};
};
