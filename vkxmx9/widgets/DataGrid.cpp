/*
 * Shows data-set tables in a view. GridColumnsProxy sits between a source model and the QTableView
 * and decides which source columns show, in what order, and with which titles, alignments, colours
 * and fonts taken from GridColumn. DataGrid owns one proxy, keeps column widths, the selection and
 * the current row across column changes, and offers search, HTML export and printing. SqlGridModel
 * and SqlQueryGridModel are source models that publish field name, alignment, width and type
 * through GridRoles header data, which the proxy reads in sourceFields. SqlGridModel also formats
 * cells by declared field type, converts edited values before storing them, and writes rows with
 * its own prepared statements that fail when no row is found.
 */
#include "DataGrid.h"

#include "DisplayText.h"
#include "MemTableModel.h"
#include "RecordCopy.h"
#include "UnsureWrite.h"
#include "WindowUi.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <array>

// A value that is not a system colour is a plain RGB number. A system colour is looked up by its
// index among the palette roles below.
QColor gridQColor(GridColor c) {
    if (!isGridSystemColor(c))
        return QColor::fromRgb(c & 0xFFFFFFu);
    // The system colours by number, as the palette roles that play their part on this desktop.
    static const std::array<QPalette::ColorRole, 25> roles = {QPalette::Button,
                                                              QPalette::Window,
                                                              QPalette::Highlight,
                                                              QPalette::Mid,
                                                              QPalette::Window,
                                                              QPalette::Base,
                                                              QPalette::Shadow,
                                                              QPalette::WindowText,
                                                              QPalette::Text,
                                                              QPalette::HighlightedText,
                                                              QPalette::Window,
                                                              QPalette::Window,
                                                              QPalette::Dark,
                                                              QPalette::Highlight,
                                                              QPalette::HighlightedText,
                                                              QPalette::Button,
                                                              QPalette::Dark,
                                                              QPalette::PlaceholderText,
                                                              QPalette::ButtonText,
                                                              QPalette::Text,
                                                              QPalette::Light,
                                                              QPalette::Shadow,
                                                              QPalette::Midlight,
                                                              QPalette::ToolTipText,
                                                              QPalette::ToolTipBase};
    const int n = gridSystemColorIndex(c);
    // An index outside the table gives a default QColor, which is invalid.
    if (n < 0 || n >= static_cast<int>(roles.size()))
        return {};
    return QApplication::palette().color(roles[static_cast<std::size_t>(n)]);
}

GridColor gridColorOf(const QColor& c) {
    // Alpha is dropped: the result is always a plain RGB grid colour.
    return gridRgb(c.red(), c.green(), c.blue());
}

namespace {

// Any value that is neither right nor centre, including unknown ones, gives left alignment.
Qt::Alignment qtAlignment(int a) {
    switch (a) {
    case GridAlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// An empty or unparsable description gives an invalid QVariant, so the view keeps its own font.
QVariant fontValue(const QString& description) {
    if (description.isEmpty())
        return {};
    QFont f;
    if (!f.fromString(description))
        return {};
    return f;
}

} // namespace

void GridColumnsProxy::setSourceModel(QAbstractItemModel* source) {
    // The reset wraps the disconnect, the new source and the rebuild, so views never see the old
    // column map together with the new source.
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Changes of the source's shape rebuild the column map; row changes pass through.
        const auto begin = [this] { beginResetModel(); };
        const auto end = [this] {
            rebuild();
            endResetModel();
        };
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin);
        connect(source, &QAbstractItemModel::modelReset, this, end);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
        connect(source, &QAbstractItemModel::layoutChanged, this, end);
        connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
        connect(source, &QAbstractItemModel::columnsInserted, this, end);
        connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
        connect(source, &QAbstractItemModel::columnsRemoved, this, end);
        // Rows are passed on with the same numbers, because proxy rows are source rows one to one:
        // rowCount and mapToSource keep the row unchanged.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& tl, const QModelIndex& br) {
                    if (columnCount() > 0)
                        emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                });
        connect(source, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int, int) {
            if (o != Qt::Horizontal)
                return;
            // m_fieldTitles still holds the titles from the last rebuild, so this comparison must
            // run before rebuild. For example, if field "Name" was titled "Name" and the source
            // now labels it "Nachname", the column takes "Nachname"; a column the user retitled
            // "Kunde" stays "Kunde".
            if (m_persistent) {
                // Titles the user chose stay; those that were the field's title take its new one.
                for (const GridField& f : sourceFields())
                    for (GridColumn& c : m_columns)
                        if (c.fieldName == f.name && m_fieldTitles.contains(f.name) &&
                            c.titleCaption == m_fieldTitles.value(f.name))
                            c.titleCaption = f.displayName;
            }
            rebuild();
            if (columnCount() > 0)
                emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        });
    }
    // This first build covers a null source as well: the columns then end up empty, because
    // sourceFields returns nothing.
    rebuild();
    endResetModel();
}

// With persistent true, the given list is kept, losing only columns whose field is gone, across
// later source changes. With false, rebuild replaces it with one default column per source field.
void GridColumnsProxy::setColumns(const QList<GridColumn>& columns, bool persistent) {
    beginResetModel();
    m_persistent = persistent;
    m_columns = columns;
    rebuild();
    endResetModel();
}

// Matches the FieldName role and falls back to the display text for models that don't provide it.
// The first match wins; the result is -1 with no source or no match.
int GridColumnsProxy::sourceColumnOf(const QString& fieldName) const {
    const QAbstractItemModel* src = sourceModel();
    if (!src)
        return -1;
    for (int c = 0; c < src->columnCount(); ++c) {
        QVariant name = src->headerData(c, Qt::Horizontal, GridRoles::FieldName);
        if (!name.isValid())
            name = src->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        if (name.toString() == fieldName)
            return c;
    }
    return -1;
}

// Each value has a fallback: the name falls back to the title and the title to the name, the
// alignment to left, and the width to 10.
QList<GridField> GridColumnsProxy::sourceFields() const {
    QList<GridField> fields;
    const QAbstractItemModel* src = sourceModel();
    if (!src)
        return fields;
    for (int c = 0; c < src->columnCount(); ++c) {
        GridField f;
        const QVariant display = src->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        const QVariant name = src->headerData(c, Qt::Horizontal, GridRoles::FieldName);
        f.name = name.isValid() ? name.toString() : display.toString();
        f.displayName = display.isValid() ? display.toString() : f.name;
        const QVariant align = src->headerData(c, Qt::Horizontal, GridRoles::FieldAlignment);
        f.alignment = align.isValid() ? align.toInt() : GridAlignLeft;
        const QVariant width = src->headerData(c, Qt::Horizontal, GridRoles::FieldDisplayWidth);
        f.displayWidth = width.isValid() ? width.toInt() : 10;
        fields << f;
    }
    return fields;
}

QList<GridColumn> GridColumnsProxy::defaultColumns() const {
    QList<GridColumn> cols;
    for (const GridField& f : sourceFields()) {
        GridColumn c;
        c.fieldName = f.name;
        c.titleCaption = f.displayName;
        c.titleAlignment = f.alignment;
        c.alignment = f.alignment;
        cols << c;
    }
    return cols;
}

// The result follows the order of fieldNames. Unknown names are dropped, and a name listed twice
// gives two columns.
QList<GridColumn> GridColumnsProxy::defaultColumnsFor(const QStringList& fieldNames) const {
    const QList<GridColumn> all = defaultColumns();
    QList<GridColumn> cols;
    for (const QString& name : fieldNames)
        for (const GridColumn& c : all)
            if (c.fieldName == name)
                cols << c;
    return cols;
}

// m_sourceColumns runs parallel to m_columns, by proxy column. Because persistent columns whose
// field has vanished are removed first, every entry in it is a valid source column.
void GridColumnsProxy::rebuild() {
    if (!m_persistent)
        m_columns = defaultColumns();
    else
        m_columns.erase(
            std::remove_if(m_columns.begin(), m_columns.end(),
                           [this](const GridColumn& c) { return sourceColumnOf(c.fieldName) < 0; }),
            m_columns.end());
    m_sourceColumns.clear();
    for (const GridColumn& c : m_columns)
        m_sourceColumns << sourceColumnOf(c.fieldName);
    m_fieldTitles.clear();
    for (const GridField& f : sourceFields())
        m_fieldTitles.insert(f.name, f.displayName);
}

QModelIndex GridColumnsProxy::index(int row, int column, const QModelIndex& parent) const {
    // The model is a flat table: an index with a parent, or one outside the current counts, is
    // invalid.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int GridColumnsProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int GridColumnsProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QModelIndex GridColumnsProxy::mapToSource(const QModelIndex& proxyIndex) const {
    // The column is also checked against m_sourceColumns so an index from before a rebuild can't
    // read past the map.
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.column() >= m_sourceColumns.size())
        return {};
    return sourceModel()->index(proxyIndex.row(), m_sourceColumns[proxyIndex.column()]);
}

QModelIndex GridColumnsProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    // When one source column is shown in several proxy columns, only the first is found. A source
    // column that isn't shown gives an invalid index.
    const int col = static_cast<int>(m_sourceColumns.indexOf(sourceIndex.column()));
    return col < 0 ? QModelIndex() : index(sourceIndex.row(), col);
}

QVariant GridColumnsProxy::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const GridColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(c.alignment));
    case Qt::BackgroundRole: {
        // A colour the data set gives a row (a stored measurement, say) wins over the column's colour.
        const QVariant rowColour = QAbstractProxyModel::data(index, role);
        if (rowColour.isValid())
            return rowColour;
        // The Window system colour counts as unset: no background is returned, and the view paints
        // its default.
        return c.color == gridSystemColor(GridSysColor::Window) ? QVariant() : QVariant(gridQColor(c.color));
    }
    case Qt::FontRole:
        return fontValue(c.font);
    case Qt::DisplayRole: {
        // Whatever the data set gives (typed values, or the texts an SQLite file keeps dates in) is shown in
        // the one form of the shown language.
        const QVariant v = QAbstractProxyModel::data(index, role);
        // A null value is passed on unchanged, so the cell stays empty instead of showing
        // formatted text.
        return v.isValid() && !v.isNull() ? QVariant(DisplayText::value(v)) : v;
    }
    default:
        return QAbstractProxyModel::data(index, role);
    }
}

QVariant GridColumnsProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    const GridColumn& c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.titleCaption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(c.titleAlignment));
    case Qt::BackgroundRole:
        // ButtonFace counts as unset for titles, so the header keeps its style's own background.
        return c.titleColor == gridSystemColor(GridSysColor::ButtonFace) ? QVariant()
                                                                         : QVariant(gridQColor(c.titleColor));
    case Qt::FontRole:
        return fontValue(c.titleFont);
    case GridRoles::FieldName:
        return c.fieldName;
    case GridRoles::FieldType: {
        // What the column holds is the source field's business.
        const int source = m_sourceColumns.value(section, -1);
        return source >= 0 && sourceModel() ? sourceModel()->headerData(source, orientation, role)
                                            : QVariant();
    }
    default:
        return {};
    }
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_proxy(new GridColumnsProxy(this)) {
    // The view always shows the proxy. Source models go in through setSourceModel.
    QTableView::setModel(m_proxy);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The signal names the field, not the column number, so listeners don't depend on the
        // column order the user set.
        const QList<GridColumn>& cols = m_proxy->columns();
        if (section >= 0 && section < cols.size())
            emit titleClicked(cols[section].fieldName);
    });
    // A reset loses the section sizes, and a changed title may need a wider column, so both
    // reapply the widths.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, this, [this] { applyWidths(); });
}

void DataGrid::setSourceModel(QAbstractItemModel* model) {
    m_proxy->setSourceModel(model);
    applyWidths();
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    // Proxy rows equal source rows, so the current row and the marked rows taken before the reset
    // can be marked again after it.
    const int row = currentIndex().row();
    const QList<int> marked = markedSourceRows();
    m_proxy->setColumns(columns, true);
    restoreRows(row, marked);
}

void DataGrid::clearColumns() {
    const int row = currentIndex().row();
    const QList<int> marked = markedSourceRows();
    // An empty, non-persistent list makes rebuild fill in one default column for each source
    // field.
    m_proxy->setColumns({}, false);
    restoreRows(row, marked);
}

void DataGrid::showFields(const QStringList& fieldNames) {
    setColumns(m_proxy->defaultColumnsFor(fieldNames));
}

void DataGrid::restoreRows(int current, const QList<int>& marked) {
    // Other columns show the same rows: the current row stays current and the marked rows stay marked.
    if (m_proxy->columnCount() == 0 || !selectionModel())
        return;
    for (int r : marked)
        if (r < m_proxy->rowCount())
            selectionModel()->select(m_proxy->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (current >= 0 && current < m_proxy->rowCount())
        selectionModel()->setCurrentIndex(m_proxy->index(current, 0), QItemSelectionModel::NoUpdate);
}

void DataGrid::applyWidths() {
    const QList<GridColumn>& cols = m_proxy->columns();
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        // A column is at least as wide as its title, in every language: a width stored with the shorter
        // title of another language would cut the title off.
        QFont font = header->font();
        const QVariant titleFont = m_proxy->headerData(i, Qt::Horizontal, Qt::FontRole);
        if (titleFont.canConvert<QFont>())
            font = titleFont.value<QFont>();
        // The header margin on each side, plus 4 pixels each. For example, a style margin of 4
        // gives 2 × (4 + 4) = 16 pixels.
        const int margin = 2 * (header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4);
        // The title row's own measure adds what the style keeps beside the text (its margins, the room of a
        // sort mark), which differs between desktops.
        const int title = std::max(
            QFontMetrics(font).horizontalAdvance(m_proxy->headerData(i, Qt::Horizontal).toString()) + margin,
            header->sectionSizeHint(i));
        // The stored width, or the default when none is stored, but never less than the title
        // needs. For example, stored 60 with a title needing 85 gives 85.
        header->resizeSection(
            i, std::max(cols[i].width > 0 ? cols[i].width : header->defaultSectionSize(), title));
    }
}

bool DataGrid::saveLayout(const QString& path, QString* error) const {
    return GridLayoutFile::save(path, columns(), error);
}

bool DataGrid::loadLayout(const QString& path) {
    QStringList names;
    for (const GridField& f : fields())
        names << f.name;
    // When loading fails, the columns stay as they were and false is returned.
    const std::optional<QList<GridColumn>> cols = GridLayoutFile::load(path, names);
    if (!cols)
        return false;
    setColumns(*cols);
    return true;
}

QList<int> DataGrid::markedSourceRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // With whole-row selection, each marked row appears once. Sorting gives ascending order.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DataGrid::currentSourceRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

namespace {

// Visible columns of a grid in the order they are shown.
QList<int> shownColumns(const QTableView& grid) {
    // Walks visual positions, so the result follows the order the user dragged the columns into,
    // without hidden sections.
    QList<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

void fetchAll(QAbstractItemModel* model) {
    // Models that load rows in batches are read to the end first, so search and export see every
    // row and not only those fetched so far.
    while (model && model->canFetchMore({}))
        model->fetchMore({});
}

// A cell's text as the grid shows it; check boxes as a cross.
QString cellText(const QModelIndex& index) {
    const QVariant check = index.data(Qt::CheckStateRole);
    // A cell with a check state is written as "x" or left empty, whatever its display text.
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("x") : QString();
    return index.data(Qt::DisplayRole).toString();
}

} // namespace

// Searches from fromRow (a negative value counts as 0) through the shown columns for a
// case-insensitive substring, and returns the first matching row or -1. Empty text matches the
// first row searched.
int DataGrid::findRow(const QString& text, int fromRow) const {
    fetchAll(sourceModel());
    const QList<int> columns = shownColumns(*this);
    for (int row = qMax(0, fromRow); row < model()->rowCount(); ++row)
        for (int column : columns)
            if (cellText(model()->index(row, column)).contains(text, Qt::CaseInsensitive))
                return row;
    return -1;
}

// The heading, the titles and every cell are HTML-escaped, so a value such as "<b>" shows as text.
QString DataGrid::toHtml(const QString& heading) const {
    fetchAll(sourceModel());
    const QList<int> columns = shownColumns(*this);
    QString html = QStringLiteral("<html><body><h3>") + heading.toHtmlEscaped() +
                   QStringLiteral("</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (int column : columns)
        html += QStringLiteral("<th>") +
                model()->headerData(column, Qt::Horizontal).toString().toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int row = 0; row < model()->rowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (int column : columns)
            html += QStringLiteral("<td>") + cellText(model()->index(row, column)).toHtmlEscaped() +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

bool DataGrid::printList(const QString& heading) {
    // Landscape is only the preset. The user can change it in the print dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(heading);
    // A cancelled dialog prints nothing and returns false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QTextDocument document;
    document.setHtml(toHtml(heading));
    document.print(&printer);
    return true;
}

int DataGrid::askAndFind(WindowUi& ui) {
    const std::optional<QString> text = ui.askText(this, tr("Suchen"), tr("Suchen nach:"), m_lastSearch);
    if (!text || text->isEmpty())
        return -1;
    // Repeating the last text continues below the current row; a new text starts at the top. For
    // example, with row 4 current and "Ma" searched again, the search starts at row 5. With no
    // current row, currentSourceRow gives -1, so it starts at 0.
    const int from = *text == m_lastSearch ? currentSourceRow() + 1 : 0;
    m_lastSearch = *text;
    const int row = findRow(*text, from);
    if (row < 0)
        ui.showMessage(tr("Kein weiterer Eintrag gefunden: ") + *text);
    return row;
}

void SqlGridModel::setDisplayLabels(const QHash<QString, QString>& labels) {
    m_labels = labels;
    // The signal lets the proxy take the new titles through its headerDataChanged handler.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString SqlGridModel::displayLabel(const QString& fieldName) const {
    // A field without a label shows its own name.
    return m_labels.value(fieldName, fieldName);
}

// Roles this function doesn't answer give an invalid QVariant, and the caller then falls back to
// the base model's header.
QVariant gridFieldHeader(const QSqlField& field, const QString& label, int role) {
    switch (role) {
    case GridRoles::FieldName:
        return field.name();
    case Qt::DisplayRole:
        return label;
    case GridRoles::FieldAlignment: {
        const int id = field.metaType().id();
        // Integer and floating-point fields align right; all other types align left.
        const bool number = id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double ||
                            id == QMetaType::UInt || id == QMetaType::ULongLong;
        return number ? GridAlignRight : GridAlignLeft;
    }
    case GridRoles::FieldDisplayWidth:
        // Text fields with a declared length use it as the display width; all other fields use 10.
        return field.metaType().id() == QMetaType::QString && field.length() > 0 ? field.length() : 10;
    default:
        return {};
    }
}

QVariant gridCellData(const QSqlField& field, TFieldType declared, const QVariant& stored, int role) {
    // For booleans only the check state and the raw edit value are given, so no text is drawn
    // beside the box.
    if (field.metaType().id() == QMetaType::Bool) {
        // Boolean fields show as check boxes.
        if (role == Qt::CheckStateRole)
            return stored.isNull() ? QVariant() : QVariant(stored.toBool() ? Qt::Checked : Qt::Unchecked);
        return role == Qt::EditRole ? stored : QVariant();
    }
    if (role == Qt::EditRole)
        return stored;
    if (role != Qt::DisplayRole)
        return {};
    // A null value stays null. A value that isNoValueResult flags for this field shows as an
    // empty, invalid QVariant.
    if (stored.isNull() || isNoValueResult(field.name(), stored))
        return stored.isNull() ? stored : QVariant();
    // Bytes (a stored document, a sample blob) are no text to show.
    if (isBinaryFieldType(declared) ||
        (declared == TFieldType::ftUnknown && stored.typeId() == QMetaType::QByteArray))
        return binaryCellText(stored);
    switch (declared) {
    case TFieldType::ftFloat:
        return formatDisplayNumber(stored, QStringLiteral("0.00"));
    case TFieldType::ftDate: {
        const QDate d = storedDate(stored);
        // A value that storedDate can't turn into a date is shown as stored instead of being
        // hidden.
        return d.isValid() ? QVariant(DisplayText::date(d)) : stored;
    }
    case TFieldType::ftTime: {
        const QTime t = storedTime(stored);
        return t.isValid() ? QVariant(DisplayText::time(t)) : stored;
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: {
        const QDateTime dt = storedDateTime(stored);
        return dt.isValid() ? QVariant(DisplayText::dateTime(dt)) : stored;
    }
    default:
        return DisplayText::value(stored);
    }
}

std::optional<QVariant> gridEditValue(const QSqlDatabase& db, const QSqlField& field, const QVariant& stored,
                                      const QVariant& value) {
    // For SQLite, date and time values are turned into sqliteStoredForm before anything else is
    // checked.
    if (db.driverName() == QLatin1String("QSQLITE")) {
        const int type = value.typeId();
        if (type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime)
            return sqliteStoredForm(value);
    }
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
        // Text editors show an empty field as empty text and hand it back so: that changes nothing, and an
        // emptied editor of a number or date field empties the field rather than storing a text in it.
        if (stored.isNull())
            return std::nullopt;
        const QMetaType type = field.metaType();
        if (type.id() != QMetaType::QString && type.id() != QMetaType::QByteArray)
            return QVariant(type);
    }
    return value;
}

QVariant SqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QSqlTableModel::headerData(section, orientation, role);
    // Sections outside the record go to the base model's header data.
    const QSqlRecord rec = record();
    if (section < 0 || section >= rec.count())
        return QSqlTableModel::headerData(section, orientation, role);
    if (role == GridRoles::FieldType)
        return int(m_columnTypes.value(section, TFieldType::ftUnknown));
    const QSqlField field = rec.field(section);
    const QVariant header = gridFieldHeader(field, displayLabel(field.name()), role);
    return header.isValid() ? header : QSqlTableModel::headerData(section, orientation, role);
}

QVariant SqlGridModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::CheckStateRole)) {
        const QSqlField field = record().field(index.column());
        // A text function registered for the field replaces all other formatting. The check state
        // role then gives nothing, so a boolean field with such a function shows its text and no
        // box.
        if (const auto text = m_cellTexts.constFind(field.name()); text != m_cellTexts.cend()) {
            const QVariant stored = QSqlTableModel::data(index, Qt::EditRole);
            return role == Qt::DisplayRole && !stored.isNull() ? QVariant((*text)(stored)) : QVariant();
        }
        return gridCellData(field, m_columnTypes.value(index.column(), TFieldType::ftUnknown),
                            QSqlTableModel::data(index, Qt::EditRole), role);
    }
    return QSqlTableModel::data(index, role);
}

void SqlGridModel::setFieldTypes(const QList<TableField>& fields) {
    m_types.clear();
    for (const TableField& f : fields)
        m_types.insert(f.name, f.type);
    // Types are kept by name and mapped to columns through the current record. setTable maps
    // again, so setFieldTypes may come before or after it.
    mapFieldTypes();
}

void SqlGridModel::setCellText(const QString& fieldName, std::function<QString(const QVariant&)> text) {
    m_cellTexts.insert(fieldName, std::move(text));
}

void SqlGridModel::setTable(const QString& tableName) {
    QSqlTableModel::setTable(tableName);
    mapFieldTypes();
}

void SqlGridModel::mapFieldTypes() {
    const QSqlRecord rec = record();
    m_columnTypes.clear();
    // Fields with no known type get ftUnknown, so m_columnTypes always has one entry per record
    // column.
    for (int c = 0; c < rec.count(); ++c)
        m_columnTypes << m_types.value(rec.fieldName(c), TFieldType::ftUnknown);
}

bool SqlGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    const std::optional<QVariant> stored = gridEditValue(database(), record().field(index.column()),
                                                         QSqlTableModel::data(index, Qt::EditRole), value);
    // No value to store counts as success, so an unchanged, empty editor doesn't raise an error.
    return !stored || QSqlTableModel::setData(index, *stored, role);
}

bool SqlGridModel::updateRowInTable(int row, const QSqlRecord& values) {
    QSqlRecord record = values;
    emit beforeUpdate(row, record);
    // The row is found by its primary key values, read by primaryValues.
    return execStatement(QSqlDriver::UpdateStatement, record, primaryValues(row));
}

bool SqlGridModel::deleteRowFromTable(int row) {
    emit beforeDelete(row);
    return execStatement(QSqlDriver::DeleteStatement, {}, primaryValues(row));
}

bool SqlGridModel::execStatement(QSqlDriver::StatementType type, const QSqlRecord& values,
                                 const QSqlRecord& where) {
    const QSqlDatabase db = database();
    const QSqlDriver* driver = db.driver();
    // The last argument asks for placeholders instead of inlined values.
    QString sql = driver->sqlStatement(type, tableName(), values, true);
    if (type != QSqlDriver::InsertStatement)
        sql += u' ' + driver->sqlStatement(QSqlDriver::WhereStatement, tableName(), where, true);
    QSqlQuery q(db);
    // Empty SQL or a failed prepare records the query's error and fails.
    if (sql.trimmed().isEmpty() || !q.prepare(sql)) {
        setLastError(q.lastError());
        return false;
    }
    // Values are bound first and the WHERE values after them, matching the order of the
    // placeholders. Null key values are skipped, because the driver writes IS NULL for them
    // without a placeholder.
    for (int i = 0; i < values.count(); ++i)
        if (values.isGenerated(i))
            q.addBindValue(values.value(i));
    for (int i = 0; i < where.count(); ++i)
        if (where.isGenerated(i) && !where.isNull(i))
            q.addBindValue(where.value(i));
    if (!q.exec()) {
        setLastError(q.lastError());
        return false;
    }
    // Rows found, not rows changed: SQLite counts them so, a server connection is asked to (a record saved
    // unchanged is found).
    if (type != QSqlDriver::InsertStatement && q.numRowsAffected() == 0) {
        setLastError(UnsureWrite::rowNotFound());
        return false;
    }
    return true;
}

// Empty filter texts and names that aren't fields of the record are skipped. The remaining
// conditions are joined with AND. With no conditions the filter is cleared, and select's result is
// returned.
bool SqlGridModel::setColumnFilters(const QHash<QString, QString>& filters) {
    const QSqlRecord rec = record();
    const QSqlDriver* driver = database().driver();
    QStringList conditions;
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        if (it.value().isEmpty() || rec.indexOf(it.key()) < 0)
            continue;
        // "Contains", with the pattern characters of the text taken literally.
        QString pattern = it.value();
        // "!" must be doubled first, or the escapes added next would be doubled too. For example,
        // 5%_a! becomes 5!%!_a!! and then the pattern %5!%!_a!!%.
        pattern.replace(u'!', QStringLiteral("!!"))
            .replace(u'%', QStringLiteral("!%"))
            .replace(u'_', QStringLiteral("!_"));
        // The driver formats the pattern as a quoted literal, so quotes in the text can't end the
        // SQL string.
        QSqlField literal(QString(), QMetaType{QMetaType::QString});
        literal.setValue(u'%' + pattern + u'%');
        // The CAST to CHAR lets numbers and dates be matched as text.
        conditions << QStringLiteral("CAST(%1 AS CHAR) LIKE %2 ESCAPE '!'")
                          .arg(driver->escapeIdentifier(it.key(), QSqlDriver::FieldName),
                               driver->formatValue(literal));
    }
    setFilter(conditions.join(QStringLiteral(" AND ")));
    return select();
}

QVariant SqlQueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The field name comes from the query's record. A section outside it gives an invalid
    // QVariant.
    if (orientation == Qt::Horizontal && role == GridRoles::FieldName) {
        const QSqlRecord fields = record();
        return section >= 0 && section < fields.count() ? QVariant(fields.fieldName(section)) : QVariant();
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}
