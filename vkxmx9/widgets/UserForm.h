#pragma once

#include "FieldSource.h"

#include <QHash>
#include <QList>
#include <QString>

class QDataWidgetMapper;
class QWidget;

// Builds run-time editors on container for the fields of a dataset that belong to the device kind deviceKey
// (names containing "_all_" or "_" + key + "_"), in field order, from the top left (5, 5) downwards: text,
// integer and float fields get a data-aware label and an edit (a combo box with the drop-down entries when
// dropListTexts has an entry for the field), Boolean fields a check box, long texts a label and a multi-line
// editor. The editors are mapped to the mapper's model columns of the same names (when a mapper is given) and
// are children of container. Returns the created widgets in creation order.
QList<QWidget*> CreateUserForm(QWidget* container, FieldSource& fields, QDataWidgetMapper* mapper,
                               const QString& deviceKey, const QHash<QString, QString>& dropListTexts);
