#pragma once

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmDatenModul;
class WindowUi;

// The company data of the user's own firm for one device type (a row of table Company), with the logo that
// reports print.
class TfrmFirmendaten : public QDialog {
    Q_OBJECT
public:
    // Edits the Company row with the given ID.
    TfrmFirmendaten(TfrmDatenModul& dm, WindowUi& ui, qint64 companyId, QWidget* parent = nullptr);

    // The ID of the Company row of a device type (compared without case); a new row is appended for a type
    // that has none. DatabaseError when the table cannot be read or written.
    static qint64 companyRowFor(TfrmDatenModul& dm, const QString& type);

    // OK: writes the edited fields and closes. False (the dialog stays open) after a failure was shown.
    bool OKClick();
    // "...": a picture file is chosen, stored as a bitmap in the Logo field and shown.
    void Button1Click();

    // The edits in the order of their fields (Fields()).
    QList<QLineEdit*> edits;
    QLabel* Logo;
    QPushButton* Button1;
    QPushButton* OK;

    // Fields of the edits, in their order, and their labels.
    static const QList<std::pair<const char*, const char*>>& Fields();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void showLogo(const QByteArray& bytes);

    TfrmDatenModul& m_dm;
    WindowUi& m_ui;
    qint64 m_id;
    QByteArray m_logo;
};
