/*
 * A dialog that lists one table's fields with editable captions. Each time it is shown, FormShow()
 * builds a FieldCaptionEditor for Tabelle and fills a two-column list with its current captions.
 * OK passes the list to the editor's save() and closes the dialog only if no DatabaseError is
 * thrown. A hidden button, revealed by a Shift-click on the list, replaces the list with the
 * captions from a file in the program folder. Database errors are shown as class name and message
 * through the given WindowUi, or through the QtWindowUi instance when none was given.
 */
#include "TfrmSpaltenbeschriftung.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSpaltenbeschriftung::TfrmSpaltenbeschriftung(TfrmDatenModul& dm, WindowUi* ui, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("frmSpaltenbeschriftung"));
    setWindowTitle(tr("Spaltenbeschriftung"));
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setHorizontalHeaderLabels({tr("Spalte"), tr("Überschrift")});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->hide();
    // Clicks on cells land on the table's viewport, not on the table itself, so the filter is
    // installed there.
    ValueListEditor1->viewport()->installEventFilter(this);
    BitBtn2 = new QPushButton(tr("OK"), this);
    BitBtn1 = new QPushButton(tr("Abbrechen"), this);
    Bt_LoadFromFile = new QPushButton(tr("Aus Datei laden"), this);
    Bt_LoadFromFile->setFlat(true);
    // The button stays hidden until a Shift-click on the list shows it.
    Bt_LoadFromFile->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Bt_LoadFromFile);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ValueListEditor1);
    layout->addLayout(buttons);
    resize(420, 520);

    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Bt_LoadFromFile, &QPushButton::clicked, this, [this] { Bt_LoadFromFileClick(); });
}

TfrmSpaltenbeschriftung::~TfrmSpaltenbeschriftung() = default;

QString TfrmSpaltenbeschriftung::Device() const {
    // Returns an empty string until FormShow() or a button handler has created the editor.
    return m_editor ? m_editor->Device() : QString();
}

QString TfrmSpaltenbeschriftung::Zusatz() const {
    return m_editor ? m_editor->Zusatz() : QString();
}

void TfrmSpaltenbeschriftung::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, e.g. when a minimized window is
    // restored. Only a show triggered by the program reloads the list, so edits are not lost when
    // the window is restored.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmSpaltenbeschriftung::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ValueListEditor1->viewport() && event->type() == QEvent::MouseButtonPress)
        ValueListEditor1Click(static_cast<QMouseEvent*>(event)->modifiers());
    // The press is passed on, so the table still selects and edits the clicked cell.
    return QDialog::eventFilter(watched, event);
}

void TfrmSpaltenbeschriftung::showError(const QString& className, const QString& message) {
    WindowUi& ui = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    ui.showMessage(QStringLiteral("Exception class name = ") + className +
                   QStringLiteral("\r\nException message = ") + message);
}

void TfrmSpaltenbeschriftung::FormShow() {
    // A fresh editor is built on every show, so Tabelle must be set before show(). The window
    // title becomes Device().
    m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    setWindowTitle(m_editor->Device());
    try {
        fillList(m_editor->currentCaptions());
    } catch (const DatabaseError& e) {
        showError(e.className(), e.message());
    }
}

void TfrmSpaltenbeschriftung::fillList(const QList<FieldCaptions::Entry>& entries) {
    // Clearing first deletes the old items, so a shorter list leaves no stale rows behind.
    ValueListEditor1->setRowCount(0);
    ValueListEditor1->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        auto* name = new QTableWidgetItem(entries[r].first);
        // Without ItemIsEditable the field name cannot be changed, so only the caption column is
        // editable.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ValueListEditor1->setItem(r, 0, name);
        ValueListEditor1->setItem(r, 1, new QTableWidgetItem(entries[r].second));
    }
}

QList<FieldCaptions::Entry> TfrmSpaltenbeschriftung::listEntries() const {
    QList<FieldCaptions::Entry> entries;
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QTableWidgetItem* name = ValueListEditor1->item(r, 0);
        const QTableWidgetItem* caption = ValueListEditor1->item(r, 1);
        // A cell without an item reads as an empty string.
        entries.append({name ? name->text() : QString(), caption ? caption->text() : QString()});
    }
    return entries;
}

void TfrmSpaltenbeschriftung::BitBtn2Click() {
    // Creating the editor here lets OK work even if FormShow() has not run.
    if (!m_editor)
        m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    try {
        m_editor->save(listEntries());
    } catch (const DatabaseError& e) {
        showError(e.className(), e.message());
        // After a failed save the dialog stays open with the user's edits.
        return;
    }
    accept();
}

void TfrmSpaltenbeschriftung::ValueListEditor1Click(Qt::KeyboardModifiers modifiers) {
    Bt_LoadFromFile->setVisible(modifiers.testFlag(Qt::ShiftModifier));
}

void TfrmSpaltenbeschriftung::Bt_LoadFromFileClick() {
    if (!m_editor)
        m_editor = std::make_unique<FieldCaptionEditor>(m_dm, Tabelle);
    WindowUi& ui = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    // The filter offers only a file named after Device() with the CDT extension, e.g. X.CDT for a
    // Device() of X.
    const QString file = ui.getOpenFileName(this, Bt_LoadFromFile->text(), AppFolders::programFolder(),
                                            QStringLiteral("CDT (%1.CDT)").arg(m_editor->Device()));
    // Cancel leaves the list unchanged.
    if (file.isEmpty())
        return;
    try {
        fillList(m_editor->importFile(file));
    } catch (const DatabaseError& e) {
        showError(e.className(), e.message());
    }
}
