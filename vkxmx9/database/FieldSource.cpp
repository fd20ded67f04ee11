/*
 * Looks up a field's position by name, the first match without case, in fields().
 */
#include "FieldSource.h"

int FieldSource::fieldIndex(QStringView name) const {
    const QList<FieldDef>& all = fields();
    for (int i = 0; i < all.size(); ++i)
        if (QStringView(all[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
