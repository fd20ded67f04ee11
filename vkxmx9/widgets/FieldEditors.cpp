#include "FieldEditors.h"

#include "DisplayText.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>

namespace {

// The earliest date the editor offers; it stands for "no date".
const QDate EmptyDate(1752, 9, 14);

} // namespace

DateFieldEdit::DateFieldEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setMinimumDate(EmptyDate);
    setSpecialValueText(QStringLiteral(" "));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Dates as every list shows them (four-digit years).
    setDisplayFormat(DisplayText::dateFormat());
    clearDate();
    // The calendar of an empty field opens at today, not at the earliest date that stands for "no date".
    calendarWidget()->window()->installEventFilter(this);
}

bool DateFieldEdit::eventFilter(QObject* watched, QEvent* event) {
    QCalendarWidget* calendar = calendarWidget();
    if (event->type() == QEvent::Show && watched == calendar->window() && isEmpty()) {
        // Only what the calendar shows: selecting without its signals leaves the field empty until the user
        // picks a day.
        const QSignalBlocker block(calendar);
        calendar->setSelectedDate(QDate::currentDate());
        calendar->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    }
    return QDateEdit::eventFilter(watched, event);
}

QVariant DateFieldEdit::value() const {
    return isEmpty() ? QVariant() : QVariant(date());
}

void DateFieldEdit::setValue(const QVariant& value) {
    QDate d;
    if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else if (!value.isNull())
        d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    if (d.isValid() && d > EmptyDate)
        setDate(d);
    else
        clearDate();
}

void DateFieldEdit::keyPressEvent(QKeyEvent* event) {
    // Delete or backspace on a whole selection empties the date.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        (isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        clearDate();
        return;
    }
    if (isEmpty() && event->text().size() == 1 && event->text().at(0).isDigit())
        setDate(QDate::currentDate());
    QDateEdit::keyPressEvent(event);
}

void FieldEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QByteArray name = editor->metaObject()->userProperty().name();
    const QVariant v = index.data(Qt::EditRole);
    if (name.isEmpty() || (v.isValid() && !v.isNull())) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    editor->setProperty(name.constData(), QVariant(editor->property(name.constData()).metaType()));
}

void FieldEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    const QByteArray name = editor->metaObject()->userProperty().name();
    if (name.isEmpty()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant now = editor->property(name.constData());
    QVariant given = index.data(Qt::EditRole);
    // What the editor showed for this value (an empty field as the editor's own empty value).
    if (!given.isValid() || given.isNull())
        given = QVariant(now.metaType());
    else if (now.isValid() && given.metaType() != now.metaType())
        given.convert(now.metaType());
    if (now == given)
        return;
    model->setData(index, now, Qt::EditRole);
}

QDataWidgetMapper* newFieldMapper(QObject* parent) {
    auto* mapper = new QDataWidgetMapper(parent);
    mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    mapper->setItemDelegate(new FieldEditorDelegate(mapper));
    return mapper;
}

void clearFieldEditors(QWidget* root) {
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
        // The text fields inside date and combo boxes belong to those.
        if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()) &&
            !qobject_cast<QComboBox*>(e->parentWidget()))
            e->clear();
    }
    for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>())
        e->clear();
    for (QCheckBox* e : root->findChildren<QCheckBox*>())
        e->setChecked(false);
    for (QComboBox* e : root->findChildren<QComboBox*>())
        e->setCurrentText(QString());
    for (DateFieldEdit* e : root->findChildren<DateFieldEdit*>())
        e->clearDate();
}
