/*
 * Edits the two start-up switches of SET.INI in a modal dialog. The constructor builds the
 * checkboxes and buttons and loads both values. OK writes them back before the dialog may close,
 * and Abbruch rejects without writing.
 */
#include "TfrmProgrammeinstellungen.h"

#include "IniFile.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The WindowUi is held by reference and must outlive the dialog.
TfrmProgrammeinstellungen::TfrmProgrammeinstellungen(QString iniFileName, WindowUi& ui, QWidget* parent)
    : QDialog(parent), m_iniFileName(std::move(iniFileName)), m_ui(ui) {
    setObjectName(QStringLiteral("frmProgrammeinstellungen"));
    setWindowTitle(tr("Programmeinstellungen"));
    CheckBox1 = new QCheckBox(tr("News-Seite anzeigen bei Programmstart"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(tr("Bei Programmstart nach Updates suchen"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    OK = new QPushButton(tr("OK"), this);
    OK->setDefault(true);
    Abbruch = new QPushButton(tr("Abbruch"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    const IniFile ini(m_iniFileName);
    // A missing key counts as on, so both boxes start checked with a fresh file.
    CheckBox1->setChecked(ini.readBool(QStringLiteral("NEWS"), QStringLiteral("SHOWNEWS"), true));
    CheckBox2->setChecked(
        ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("CHECK_FOR_LANUPDATE"), true));

    // accept runs only after both values are stored. On failure the dialog stays open for another
    // try or for Abbruch.
    connect(OK, &QPushButton::clicked, this, [this] {
        if (OKClick())
            accept();
    });
    connect(Abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmProgrammeinstellungen::OKClick() {
    IniFile ini(m_iniFileName);
    // The writes short-circuit: when SHOWNEWS cannot be written, CHECK_FOR_LANUPDATE is not
    // attempted.
    if (ini.writeBool(QStringLiteral("NEWS"), QStringLiteral("SHOWNEWS"), CheckBox1->isChecked()) &&
        ini.writeBool(QStringLiteral("UPDATE"), QStringLiteral("CHECK_FOR_LANUPDATE"),
                      CheckBox2->isChecked()))
        return true;
    m_ui.showMessage(tr("Die Einstellungen konnten nicht gespeichert werden: ") + m_iniFileName);
    return false;
}
