#include "WindowUi.h"

#include "ProgramVersion.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

void QtWindowUi::showMessage(const QString& text) {
    showDetailedMessage(text, {});
}

namespace {

// Messages are written with the line ends of their origin ("\r\n", "\r\r\n", a lone "\r"): each such end is
// one line break in the box, never a character of its own.
QString shownLines(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r*\n|\r+"));
    return QString(text).replace(lineEnd, QStringLiteral("\n"));
}

// Messages carry texts from files and devices: shown as they stand, never as markup. Details (a long list, a
// technical text) stay behind the box's details button, in a scrolled field.
void messageBox(QMessageBox::Icon icon, const QString& text, const QString& details) {
    QMessageBox box(icon, ProgramVersion::applicationTitle(), shownLines(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(shownLines(details));
    box.exec();
}

} // namespace

void QtWindowUi::showDetailedMessage(const QString& text, const QString& details) {
    messageBox(QMessageBox::Information, text, details);
}

void showProblemBox(const QString& text, const QString& details) {
    messageBox(QMessageBox::Warning, text, details);
}

QString WindowUi::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

QString WindowUi::getSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                  const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The program asks itself where replacing a file needs a question of its own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool QtWindowUi::askYesNo(const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), ProgramVersion::applicationTitle(),
                                 shownLines(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtWindowUi::askDelete(const QString& text) {
    QMessageBox box(QMessageBox::Question, ProgramVersion::applicationTitle(), shownLines(text),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtWindowUi::getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString WindowUi::getOpenFileNameInFilter(QWidget* parent, const QString& title, const QString& folder,
                                          const QString& filter, int& filterEntry) {
    filterEntry = 0;
    return getOpenFileName(parent, title, folder, filter);
}

QString QtWindowUi::getOpenFileNameInFilter(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter, int& filterEntry) {
    QString chosen;
    const QString file = QFileDialog::getOpenFileName(parent, title, folder, filter, &chosen);
    filterEntry = static_cast<int>(filter.split(QStringLiteral(";;")).indexOf(chosen)) + 1;
    return file;
}

std::optional<QFont> QtWindowUi::chooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(f) : std::nullopt;
}

std::optional<QColor> QtWindowUi::chooseColor(QWidget* parent, const QColor& initial) {
    const QColor c = QColorDialog::getColor(initial, parent);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

std::optional<QString> QtWindowUi::askText(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& initial) {
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // A short prompt ("0000 - 9999") makes a narrow window: it is kept wide enough for its title (drawn bold
    // by many window frames) beside the frame's icon and buttons.
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    // (The dialog's layout sets its minimum size itself: the width is asked of its edit.)
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(caption) + 120);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool QtWindowUi::openWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QtWindowUi& QtWindowUi::instance() {
    static QtWindowUi ui;
    return ui;
}
