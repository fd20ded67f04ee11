#pragma once
// The address picker of the read-out windows' save: a modal dialog "Auswahl" that hosts the address frame in
// its Panel2; OK takes the frame's current address and is refused while there is none.
#include <QDialog>

#include <functional>

class QDialogButtonBox;
class TFrame_Adressen;
class TfrmDatenModul;

class TfrmAuswahlPanel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAuswahlPanel(QWidget* parent = nullptr);

    // Puts the address frame into Panel2 (client-aligned), loads its grid layout and (with userEditors) builds
    // the editors of the user-defined address fields. Failures while doing so are ignored: the picker still
    // opens.
    void hostAddressFrame(TfrmDatenModul& dm, TFrame_Adressen* frame, bool userEditors = true);
    TFrame_Adressen* frame() const { return m_frame; }

    QWidget* Panel2;
    QDialogButtonBox* Buttons;
    // Shows the picker's messages (the owner's message boxes); standard message boxes when unset.
    std::function<void(const QString&)> ShowMessage;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    TFrame_Adressen* m_frame = nullptr;
};
