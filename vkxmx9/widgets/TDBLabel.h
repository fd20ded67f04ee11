#pragma once

#include "FieldSource.h"

#include <QLabel>
#include <QPointer>

// A label bound to a field of a data source that shows the field's display label (not its value), so a
// caption placed once follows whatever caption the field currently has. Without a data source or with a field
// name the source does not have, it shows nothing. The text is shown as it stands: no markup, no accelerator.
class TDBLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
public:
    explicit TDBLabel(QWidget* parent = nullptr);

    FieldSource* DataSource() const { return m_source; }
    void setDataSource(FieldSource* source);
    QString DataField() const { return m_field; }
    void setDataField(const QString& field);
    // The bound field, or nullptr when it is not found.
    const FieldDef* Field() const;

    // The display label of the bound field, or empty.
    QString labelText() const;

protected:
    // A display label changed without notice is shown at the next repaint.
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<FieldSource> m_source;
    QMetaObject::Connection m_changed;
    QString m_field;
};
