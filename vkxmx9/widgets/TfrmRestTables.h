#pragma once

#include "UserColumns.h"
#include "VkxMX9Types.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TfrmDatenModul;
class WindowUi;

// The dialog "Benutzerdefinierte Felder": lists, adds, deletes and renames the user-defined columns of Data
// and Addresses and edits their drop-down entries. Messages and questions go through the data module's user
// interface; the rename prompt through the window's (the standard dialogs when none is given).
class TfrmRestTables : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestTables(TfrmDatenModul& dataModule, WindowUi* ui = nullptr, QWidget* parent = nullptr);

    // Opens for a device kind: table box on "Data" and locked, device box on the kind's key (when listed) and
    // locked, the list filled for that key.
    void openFor(const TVkxDeviceType& kind);

    void LoadFieldList(const QString& table, const QString& deviceKey);
    void Bt_AddFieldClick();
    void Bt_DeleteFieldClick();
    void Bt_RenameFieldClick();
    void Bt_RefreshClick();

    QComboBox* ComboBox1; // table
    QComboBox* ComboBox2; // field type
    QComboBox* ComboBox3; // device type
    QLineEdit* EditName;
    QLineEdit* EditLength;
    QListWidget* ListBox1;
    QLabel* DropDownCaption;
    QPlainTextEdit* DropDownText;
    QPushButton* Bt_AddField;
    QPushButton* Bt_DeleteField;
    QPushButton* Bt_RenameField;
    QPushButton* BitBtn_OK;

    TVkxDeviceType_general LastDT = TVkxDeviceType_general::dtUnknown;
    QString fFlagOneDevice;

signals:
    // Sent after a column of the table was added, deleted or renamed, so that views of it read its columns
    // again.
    void columnsChanged(const QString& table);
    // Sent on close for the kinds 1..9 so that the main window shows that kind's device page again.
    void reopenDevicePage(TVkxDeviceType_general kind);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The SQL name of the chosen table ("Data", "Addresses"); empty while none is chosen.
    QString tableName() const;
    void reloadList();
    void ComboBox1_TableChange();
    void ComboBox2_FieldTypeChange();
    void ListBox1Click();
    void postDropListText();
    void setButtonsEnabled(bool on);
    void runCommand(const std::function<void()>& command);
    void message(const QString& id);

    TfrmDatenModul& m_dm;
    WindowUi* m_ui;
    UserColumns m_columns;
    QString m_dropListColumn;     // column whose entries the drop-down editor shows
    QString m_loadedDropListText; // its entries as read, to see whether the user changed them
};
