#pragma once

#include <QString>

// The buttons of a data navigator over a table, in their order, and their captions (hints where a button shows
// a symbol). The address frame and the device frame use the same navigator.
namespace DbNavigator {

enum NavButton {
    NavFirst,
    NavPrior,
    NavNext,
    NavLast,
    NavInsert,
    NavCopy,
    NavDelete,
    NavEdit,
    NavFilter,
    NavFind,
    NavPrint,
    NavExport,
    NavImport,
    NavPost,
    NavCancel,
    NavRefresh,
    NavSelect,
    NavClearSelection,
    NavButtonCount
};

// The button's caption in the current language.
QString caption(NavButton button);

} // namespace DbNavigator
