/*
 * The footer-text dialog reads a device's footer into a fixed-size monospaced text box and writes
 * the box back. It goes through readFooter and writeFooter for the family given at construction.
 * Both buttons are disabled while a transfer runs, and any std::exception is reported as an
 * infrared communication error. The box is cut to kMaxChars on every change, and lines() splits
 * its text for writing.
 */
#include "Tfrm_Kopfdaten.h"

#include "ReadoutUi.h"
#include "irport.h"
#include "uebertragungsfehler.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

Tfrm_Kopfdaten::Tfrm_Kopfdaten(TIrPort& port, FooterFamily family, const QString& deviceName, ReadoutUi& ui,
                               QWidget* parent)
    : QDialog(parent), m_port(port), m_family(family), m_ui(ui) {
    setObjectName(QStringLiteral("frm_Kopfdaten"));
    setWindowTitle(tr("Fußdaten") + QLatin1Char(' ') + deviceName);
    Label1 = new QLabel(tr("Fußtext:"), this);
    Memo1 = new QPlainTextEdit(this);
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(font);
    // Pixel width depends on the family: 249 for the KLV and 409 for the others, always 185 high.
    Memo1->setFixedSize(family == FooterFamily::KLV ? 249 : 409, 185);
    Button1 = new QPushButton(tr("Lesen"), this);
    Button2 = new QPushButton(tr("Schreiben"), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Memo1, 1, 0, 1, 2);
    layout->addWidget(Button1, 2, 0, Qt::AlignLeft);
    layout->addWidget(Button2, 2, 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The text box takes no more than its limit.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        // setPlainText fires textChanged again, but the second pass is within the limit and stops.
        // The cursor moves to the end because setPlainText resets it.
        if (text.size() > kMaxChars) {
            Memo1->setPlainText(text.left(kMaxChars));
            Memo1->moveCursor(QTextCursor::End);
        }
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void Tfrm_Kopfdaten::setButtonsEnabled(bool enabled) {
    Button1->setEnabled(enabled);
    Button2->setEnabled(enabled);
}

QStringList Tfrm_Kopfdaten::lines() const {
    const QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return {};
    // Example: "a\nb\n" gives ["a","b"], while "a\n\nb" keeps its empty middle line.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no further one.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

void Tfrm_Kopfdaten::Button1Click() {
    setButtonsEnabled(false);
    QStringList lines;
    try {
        // On failure the box keeps its previous text.
        lines = readFooter(m_port, m_family);
    } catch (const std::exception&) {
        m_ui.showMessage(tr("IR-Kommunikationsfehler!"));
        setButtonsEnabled(true);
        return;
    }
    Memo1->clear();
    // The box's limit also applies to the read: text beyond kMaxChars is cut by the textChanged
    // handler.
    for (const QString& line : lines)
        Memo1->appendPlainText(line);
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->ensureCursorVisible();
    Memo1->setFocus();
    setButtonsEnabled(true);
}

void Tfrm_Kopfdaten::Button2Click() {
    setButtonsEnabled(false);
    FooterWrite result = FooterWrite::Failed;
    try {
        // writeFooter reports TooLong against the family's footerMaxLength, which counts the line
        // ends; an exception is treated like a failed write.
        result = writeFooter(m_port, m_family, lines());
    } catch (const std::exception&) {
        result = FooterWrite::Failed;
    }
    if (result == FooterWrite::TooLong)
        m_ui.showMessage(tr("Der Fußtext ist zu lang: höchstens %1 Zeichen mit den Zeilenenden.")
                             .arg(footerMaxLength(m_family)));
    else if (result == FooterWrite::Failed)
        m_ui.showMessage(tr("IR-Kommunikationsfehler!"));
    else
        m_ui.showMessage(tr("Fußtext in das Gerät geschrieben."));
    setButtonsEnabled(true);
}
