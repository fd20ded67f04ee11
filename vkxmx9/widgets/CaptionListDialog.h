#pragma once

#include "FieldCaptions.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// The column-title editors' window: one row per field (its name, and its title to edit), OK and Cancel, and
// the hidden "Aus Datei laden" button that a click on the list with Shift held shows. What OK, the button and
// showing the window do is the editor's own.
class CaptionListDialog : public QDialog {
    Q_OBJECT
public:
    explicit CaptionListDialog(QWidget* parent = nullptr);

    // Fills the list (called when the dialog is shown).
    virtual void FormShow() = 0;
    // OK: stores the list and closes the dialog.
    virtual void BitBtn2Click() = 0;
    // Imports a caption file chosen by the user.
    virtual void Bt_LoadFromFileClick() = 0;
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
    void fillList(const QList<FieldCaptions::Entry>& entries);
};
