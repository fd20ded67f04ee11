/*
 * Lays out editors for a dataset's fields one under another and binds them to the mapper's
 * columns. Each field first passes the device-kind filter; its type then picks a label with a line
 * edit or combo box, a check box, or a label with a multi-line editor, and other types get
 * nothing. The placing lambdas share top, which moves down after each widget.
 */
#include "UserForm.h"

#include "TDBLabel.h"
#include "TfrmDatenModul.h"
#include "UserColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

// A SQL model's record is searched by name directly; other models by the EditRole text of their
// horizontal headers, ignoring case. -1 without a mapper, a model or a match.
int modelColumn(const QDataWidgetMapper* mapper, const QString& name) {
    if (!mapper || !mapper->model())
        return -1;
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(mapper->model()))
        return sql->record().indexOf(name);
    for (int c = 0; c < mapper->model()->columnCount(); ++c)
        if (mapper->model()
                ->headerData(c, Qt::Horizontal, Qt::EditRole)
                .toString()
                .compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool isLineField(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftSmallint || t == TFieldType::ftInteger ||
           t == TFieldType::ftFloat || t == TFieldType::ftWideString;
}

bool isLongText(TFieldType t) {
    return t == TFieldType::ftMemo || t == TFieldType::ftWideMemo;
}

} // namespace

QList<QWidget*> CreateUserForm(QWidget* container, FieldSource& fields, QDataWidgetMapper* mapper,
                               const QString& deviceKey, const QHash<QString, QString>& dropListTexts) {
    QList<QWidget*> created;
    const int left = 5;
    int top = 5;
    const auto place = [&](QWidget* w, int width) {
        w->move(left, top);
        w->resize(width, w->sizeHint().height());
        w->show();
        created << w;
    };
    const auto addLabel = [&](const FieldDef& f) {
        auto* label = new TDBLabel(container);
        label->setDataSource(&fields);
        label->setDataField(f.name);
        place(label, qMax(label->sizeHint().width(), 100));
        // bottom()+1 is the first row below the widget; labels are followed by a 2-pixel gap,
        // editors by a 5-pixel one.
        top = label->geometry().bottom() + 1 + 2;
    };
    const auto map = [&](QWidget* editor, const FieldDef& f) {
        const int column = modelColumn(mapper, f.name);
        // A field without a model column still gets its editor, only unbound.
        if (column >= 0)
            mapper->addMapping(editor, column);
        top = editor->geometry().bottom() + 1 + 5;
    };

    for (const FieldDef& f : fields.fields()) {
        if (!TfrmDatenModul::CheckFieldTyp(f.name, deviceKey))
            continue;
        if (isLineField(f.type)) {
            addLabel(f);
            // Example: size 20 gives 200 pixels, cut to 130 in a 180-wide container; size 0 gives
            // 100.
            int width = f.size * 10;
            if (width == 0)
                width = 100;
            else if (width > container->width() - 50)
                width = container->width() - 50;
            QWidget* editor = nullptr;
            const QString entries = dropListTexts.value(f.name);
            if (!entries.isEmpty()) {
                auto* combo = new QComboBox(container);
                // Editable, so values not in the list can still be typed.
                combo->setEditable(true);
                combo->addItems(UserColumns::parseCommaText(entries));
                editor = combo;
            } else {
                editor = new QLineEdit(container);
            }
            editor->setObjectName(f.name);
            place(editor, width);
            map(editor, f);
        } else if (f.type == TFieldType::ftBoolean) {
            // A check box carries its own caption, so it gets no label.
            auto* check = new QCheckBox(f.displayName(), container);
            check->setObjectName(f.name);
            place(check, 560);
            map(check, f);
        } else if (isLongText(f.type)) {
            addLabel(f);
            auto* memo = new QPlainTextEdit(container);
            memo->setObjectName(f.name);
            place(memo, 560);
            map(memo, f);
        }
    }
    return created;
}
