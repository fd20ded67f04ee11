#pragma once

#include "TemplateMenus.h"

#include "tests/UiTestSupport.h"

#include <QAction>
#include <QMenu>

#include <memory>

// A test database with the Vortan as the chosen family and the device frame's template menus on it; the frame
// lists `selected` as its marked rows and `current` as its current one, in menu 3.
struct TemplateMenusSetup {
    uitest::TestDatabase db;
    QList<qint64> selected;
    qint64 current = -1;
    std::unique_ptr<TemplateMenus> menus;

    TemplateMenusSetup() {
        db.dm->Geraet->AktGeraeteTyp = &db.dm->Geraet->Vkx_Vortan;
        TemplateMenus::Frame frame;
        frame.selectedKeys = [this] { return selected; };
        frame.currentKey = [this] { return current; };
        frame.currentValue = [](const QString& column) {
            return column == "MenuNumber" ? QVariant(3) : column == "Type" ? QVariant("Vortan") : QVariant();
        };
        menus = std::make_unique<TemplateMenus>(*db.dm, db.ui, frame, nullptr);
    }
};

// The menu's entry with this caption, or null.
inline QAction* entry(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}
