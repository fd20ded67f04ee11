/*
 * Edits an ordered favourites list in a dialog. The constructor fills the two lists from the given
 * names and wires the buttons. moveSelected shifts items between the lists, moveFavourite reorders
 * the favourites, and favourites() reads the result back. The dialog changes only its own lists,
 * so nothing reaches the caller unless it calls favourites(). Names are taken as given: nothing
 * removes a name that appears in both lists.
 */
#include "FavouritesDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

FavouritesDialog::FavouritesDialog(const QStringList& modules, const QStringList& favourites, QWidget* parent)
    : QDialog(parent), m_modules(new QListWidget(this)), m_favourites(new QListWidget(this)) {
    setWindowTitle(tr("Favoriten bearbeiten"));
    m_modules->addItems(modules);
    m_favourites->addItems(favourites);
    // Extended selection lets one click move several items.
    m_modules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_favourites->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* grid = new QGridLayout(this);
    auto* modulesLabel = new QLabel(tr("&Module"), this);
    modulesLabel->setBuddy(m_modules);
    auto* favouritesLabel = new QLabel(tr("&Favoriten"), this);
    favouritesLabel->setBuddy(m_favourites);
    grid->addWidget(modulesLabel, 0, 0);
    grid->addWidget(favouritesLabel, 0, 2);
    grid->addWidget(m_modules, 1, 0);
    grid->addWidget(m_favourites, 1, 2);

    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral(">"), this);
    auto* remove = new QPushButton(QStringLiteral("<"), this);
    auto* up = new QPushButton(QStringLiteral("\u25b2"), this);
    auto* down = new QPushButton(QStringLiteral("\u25bc"), this);
    buttons->addStretch(1);
    for (QPushButton* b : {add, remove, up, down})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    // ">" moves into the favourites and "<" moves back; each click moves every selected item.
    connect(add, &QPushButton::clicked, this, [this] { moveSelected(m_modules, m_favourites); });
    connect(remove, &QPushButton::clicked, this, [this] { moveSelected(m_favourites, m_modules); });
    connect(up, &QPushButton::clicked, this, [this] { moveFavourite(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveFavourite(1); });

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 2, 0, 1, 3);
}

// Returns the names in display order, which is the order the up and down buttons edit.
QStringList FavouritesDialog::favourites() const {
    QStringList result;
    for (int i = 0; i < m_favourites->count(); ++i)
        result << m_favourites->item(i)->text();
    return result;
}

void FavouritesDialog::moveSelected(QListWidget* from, QListWidget* to) {
    // The selection is taken once before the loop, and each item's row is looked up again before
    // it is taken, so earlier removals cannot shift a later index. Moved items are appended at the
    // end of the target list.
    for (QListWidgetItem* item : from->selectedItems())
        to->addItem(from->takeItem(from->row(item)));
}

void FavouritesDialog::moveFavourite(int step) {
    // Moves only the current item, not the whole selection. Example: with three favourites,
    // current row 2 and step 1 give target 3, which is not below count 3, so nothing moves. With
    // no current row, row is -1 and the call also returns.
    const int row = m_favourites->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_favourites->count())
        return;
    m_favourites->insertItem(target, m_favourites->takeItem(row));
    // Keeps the moved item current, so repeated clicks keep moving the same item.
    m_favourites->setCurrentRow(target);
}
