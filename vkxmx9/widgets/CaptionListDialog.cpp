/*
 * Builds the window that the column-title editors share: a two-column table of field name and
 * title, OK, Cancel and a flat load button that starts hidden. The derived editor supplies
 * FormShow, BitBtn2Click and Bt_LoadFromFileClick. The base calls FormShow each time the program
 * shows the dialog, and passes mouse presses on the table to ValueListEditor1Click. fillList
 * writes entries into the table with the name column read-only, and listEntries reads them back in
 * row order.
 */
#include "CaptionListDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The texts keep the translation context of the first editor that had them.
QString text(const char* source) {
    // The context is fixed, so every text here is looked up under that one context, whichever
    // editor uses the window.
    return QCoreApplication::translate("TfrmSpaltenbeschriftung", source);
}

} // namespace

CaptionListDialog::CaptionListDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text("Spaltenbeschriftung"));
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setHorizontalHeaderLabels({text("Spalte"), text("Überschrift")});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->hide();
    // Mouse presses land on the table's viewport, not on the table widget, so the filter has to
    // sit on the viewport.
    ValueListEditor1->viewport()->installEventFilter(this);
    BitBtn2 = new QPushButton(text("OK"), this);
    BitBtn1 = new QPushButton(text("Abbrechen"), this);
    Bt_LoadFromFile = new QPushButton(text("Aus Datei laden"), this);
    Bt_LoadFromFile->setFlat(true);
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
    // Cancel has no hook of its own: it only rejects the dialog.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Bt_LoadFromFile, &QPushButton::clicked, this, [this] { Bt_LoadFromFileClick(); });
}

void CaptionListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only the program's own show refills the list, so edits in progress are kept.
    if (!event->spontaneous())
        FormShow();
}

bool CaptionListDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ValueListEditor1->viewport() && event->type() == QEvent::MouseButtonPress)
        ValueListEditor1Click(static_cast<QMouseEvent*>(event)->modifiers());
    return QDialog::eventFilter(watched, event);
}

void CaptionListDialog::ValueListEditor1Click(Qt::KeyboardModifiers modifiers) {
    Bt_LoadFromFile->setVisible(modifiers.testFlag(Qt::ShiftModifier));
}

void CaptionListDialog::fillList(const QList<FieldCaptions::Entry>& entries) {
    // Clearing to zero rows first deletes every old item, so no title from an earlier fill stays
    // in a reused row.
    ValueListEditor1->setRowCount(0);
    ValueListEditor1->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        auto* name = new QTableWidgetItem(entries[r].first);
        // Without ItemIsEditable the field name can be selected but not edited. Only the title
        // column takes input.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ValueListEditor1->setItem(r, 0, name);
        ValueListEditor1->setItem(r, 1, new QTableWidgetItem(entries[r].second));
    }
}

QList<FieldCaptions::Entry> CaptionListDialog::listEntries() const {
    QList<FieldCaptions::Entry> entries;
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QTableWidgetItem* name = ValueListEditor1->item(r, 0);
        const QTableWidgetItem* caption = ValueListEditor1->item(r, 1);
        // A row without an item yields an empty string in that place instead of being skipped, so
        // the entries keep the rows' order and count.
        entries.append({name ? name->text() : QString(), caption ? caption->text() : QString()});
    }
    return entries;
}
