#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// Two lists side by side: the modules not chosen ("&Module") and the favourites in their order ("&Favoriten").
class FavouritesDialog : public QDialog {
    Q_OBJECT
public:
    FavouritesDialog(const QStringList& modules, const QStringList& favourites, QWidget* parent = nullptr);

    QStringList favourites() const;

private:
    static void moveSelected(QListWidget* from, QListWidget* to);
    void moveFavourite(int step);

    QListWidget* m_modules;
    QListWidget* m_favourites;
};
