#include "GridFilterBar.h"

#include "DataGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

GridFilterBar::GridFilterBar(DataGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(400);
    connect(&m_pause, &QTimer::timeout, this, &GridFilterBar::apply);
    QHeaderView* header = m_grid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &GridFilterBar::place);
    connect(header, &QHeaderView::sectionMoved, this, &GridFilterBar::place);
    connect(header, &QHeaderView::geometriesChanged, this, &GridFilterBar::place);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridFilterBar::place);
    connect(m_grid->columnsProxy(), &QAbstractItemModel::modelReset, this, &GridFilterBar::rebuild);
    rebuild();
}

void GridFilterBar::rebuild() {
    QStringList fields;
    for (const GridColumn& c : m_grid->columns())
        fields << c.fieldName;
    QStringList current;
    for (const QLineEdit* e : m_edits)
        current << e->objectName();
    if (fields == current && !m_edits.isEmpty()) { // rows changed (a filter applied): keep the edits
        place();
        return;
    }
    // Texts stay with their field when the columns change.
    const QHash<QString, QString> old = filters();
    qDeleteAll(m_edits);
    m_edits.clear();
    for (const GridColumn& c : m_grid->columns()) {
        auto* e = new QLineEdit(this);
        e->setObjectName(c.fieldName);
        e->setText(old.value(c.fieldName));
        e->setClearButtonEnabled(true);
        connect(e, &QLineEdit::textChanged, &m_pause, qOverload<>(&QTimer::start));
        e->installEventFilter(this);
        e->show();
        m_edits << e;
    }
    setFixedHeight(m_edits.isEmpty() ? 0 : m_edits.first()->sizeHint().height());
    place();
}

void GridFilterBar::place() {
    const QHeaderView* header = m_grid->horizontalHeader();
    const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    // An edit follows its column; one whose column is scrolled out of the grid's view is hidden, and one at the
    // right edge ends with the bar, so no edit reaches beyond the window.
    for (int i = 0; i < m_edits.size(); ++i) {
        const int x = offset + m_grid->frameWidth() + header->sectionViewportPosition(i);
        const int w = qMin(header->sectionSize(i), width() - x);
        const bool shown = !header->isSectionHidden(i) && w > 0 && x + w > 0;
        m_edits[i]->setGeometry(x, 0, qMax(w, 1), height());
        m_edits[i]->setVisible(shown);
    }
}

void GridFilterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

QHash<QString, QString> GridFilterBar::filters() const {
    QHash<QString, QString> f;
    for (const QLineEdit* e : m_edits)
        if (!e->text().isEmpty())
            f.insert(e->objectName(), e->text());
    return f;
}

QLineEdit* GridFilterBar::edit(const QString& fieldName) const {
    for (QLineEdit* e : m_edits)
        if (e->objectName() == fieldName)
            return e;
    return nullptr;
}

bool GridFilterBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a filter edit applies the filter at once and goes no further: in a dialog it would otherwise
    // press the default button (in the address picker: pick the highlighted address).
    if (event->type() == QEvent::KeyPress && m_edits.contains(qobject_cast<QLineEdit*>(watched))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            apply();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GridFilterBar::apply() {
    m_pause.stop();
    emit filterChanged(filters());
}
