/*
 * Builds the modal information dialog: a logo tile, the maker and product names, the program's
 * version line and a read-only licence text, with an OK button that accepts the dialog. Widgets
 * are made first and placed afterwards: the logo sits beside a column of names in a header row,
 * the licence box takes all spare height, and OK stays right-aligned at the bottom. The version
 * comes from ProgramUpdate through ErmittleVersionstext, so the dialog and any other caller show
 * the same text.
 */
#include "TfrmInfo.h"

#include "Pictures.h"
#include "ProgramUpdate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(tr("Info"));
    auto* logo = new QLabel(this);
    // The tile is drawn at 90 and taken as a 90×90 pixmap, so the icon is not rescaled.
    logo->setPixmap(Pictures::tile(QStringLiteral("MX9"), QColor(0x1565c0), 90).pixmap(90, 90));
    auto* maker = new QLabel(QStringLiteral("Valmor GmbH"), this);
    maker->setTextFormat(Qt::PlainText);
    auto* product = new QLabel(QStringLiteral("VKXMX9"), this);
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    // Plain text format keeps a version text containing markup characters from being read as rich
    // text.
    LabelUser = new QLabel(tr("Version") + u' ' + ErmittleVersionstext(), this);
    LabelUser->setObjectName(QStringLiteral("LabelUser"));
    LabelUser->setTextFormat(Qt::PlainText);
    Lizenz = new QPlainTextEdit(this);
    Lizenz->setReadOnly(true);
    Lizenz->setPlainText(
        tr("Lizenzvereinbarung\n\nDieses Programm und seine Dokumentation sind urheberrechtlich geschützt. "
           "Sie dürfen das Programm zusammen mit den Messgeräten verwenden, für die es geliefert wurde. "
           "Das Programm wird ohne Gewähr für seine Eignung zu einem bestimmten Zweck bereitgestellt; für "
           "Schäden, die aus seiner Verwendung entstehen, wird im gesetzlich zulässigen Umfang keine Haftung "
           "übernommen."));
    OK = new QPushButton(tr("OK"), this);
    // As the default button, Enter in the dialog presses OK and accepts it.
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);

    auto* head = new QHBoxLayout;
    head->addWidget(logo, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(product);
    names->addWidget(maker);
    names->addWidget(LabelUser);
    names->addStretch(1);
    head->addLayout(names, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Lizenz, 1);
    layout->addLayout(buttons);
    // A starting size only; the layout still lets the user resize the dialog.
    resize(480, 360);
}

// Formats the running program's own version through ProgramUpdate, the same formatter used for
// versions it compares.
QString TfrmInfo::ErmittleVersionstext() {
    return ProgramUpdate::versionText(ProgramUpdate::programVersion());
}
