#pragma once
// "KLV Gerätemenü": releases or locks the menu items of a KLV and chooses its autostart item.
#include "KlvMenu.h"
#include "SettingsWindow.h"

#include <optional>

class QProgressBar;
class QPushButton;
class QTableWidget;

class TfrmKLVMenu : public SettingsWindow {
    Q_OBJECT
public:
    TfrmKLVMenu(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void Button1Click(); // "Lesen"
    void Button2Click(); // "Schreiben"

    // Columns "Bezeichnung", "Sichtbar" (check), "AUTOSTART" (check); one row per listed item.
    QTableWidget* JvDBGrid1;
    QPushButton *Button1, *Button2;
    QProgressBar* ProgressBar1;

private:
    void showRows(const std::vector<klvmenu::Row>& rows);
    std::vector<klvmenu::Row> rows() const;
    void setProgressColour(bool running);

    // The last complete read; writing needs it.
    std::optional<klvmenu::Read> m_read;
};
