/*
 * The analysis frame of the DVX page: a left pane lists the stored measurements of the data
 * module's query, with a results grid below it, and a right pane reads measurements from devices
 * over infrared or Bluetooth into in-memory tables, from which chosen ones are saved. InitFrame
 * clears the read type and hooks the connect button's read clicks. MeasReadBTClick or
 * MeasReadIRClick then picks the kind, and buStartBTClick starts a read if none of that kind
 * exists yet. A read runs in a TVKX_MeasRead_Thread whose signals fill the tables, the device
 * status and the progress bar. Its end runs ReadMeasFinishedSync, which reports, runs a deferred
 * link close and queues WMFreeReadThread to free the thread. Grids are numbered 1 to 5 for their
 * layout files, title dialogs and display labels.
 */
#include "TFrm_DVXAnalysis.h"

#include <PreparedSaves.h>

#include "DataGrid.h"
#include "DatabaseError.h"
#include "DbNavigator.h"
#include "GridFilterBar.h"
#include "GridSetupDialog.h"
#include "LanguageTexts.h"
#include "MemTableModel.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_ConnectButton.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_MeasRead_Thread.h"
#include "TfrmDVXGridLabeling.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The read-out area's tables in their grids: Boolean fields as check boxes (ticked by a click), read
// measurements that are stored already on a lime background.
class ReadoutModel : public MemTableModel {
public:
    using MemTableModel::MemTableModel;

    // Boolean columns give only a check state and no text. The background role colours every
    // column of a row once its LocatedInDB field holds "T". Rows at or past rowCount give an empty
    // value, and the remaining roles come from MemTableModel.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const MemTable* t = table();
        const bool boolean = t->field(index.column()).type == TFieldType::ftBoolean;
        if (role == Qt::CheckStateRole && boolean)
            return t->valueAt(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && boolean)
            return {};
        if (role == Qt::BackgroundRole) {
            // A negative index means the table has no LocatedInDB field. The device table is built
            // without one, so its rows are never coloured.
            const int located = t->fieldIndex(u"LocatedInDB");
            if (located >= 0 && t->valueAt(index.row(), located).toString() == QStringLiteral("T"))
                return QColor(0, 255, 0);
            return {};
        }
        return MemTableModel::data(index, role);
    }
    // Starts from QAbstractTableModel's flags, not MemTableModel's, and adds checkability only for
    // Boolean columns.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && table()->field(index.column()).type == TFieldType::ftBoolean)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // Only check-state changes are accepted, so only the Boolean columns change, through their
    // check boxes. The state becomes a bool and is stored through the base model's edit role, and
    // every other role is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole)
            return false;
        return MemTableModel::setData(index, value.toInt() == Qt::Checked, Qt::EditRole);
    }
};

// The device list's Status: a bar of that per cent of the cell in the highlight colour, the value in bold.
// Every other column is drawn as usual; the column is known by its field, wherever the layout put it.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // For example, a cell 200 pixels wide with the value 37 gets a bar 74 pixels wide and the
    // centred text "37 %". Values that are empty, not integers or outside 0 to 100 are drawn by
    // the default delegate, as are all other columns.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant v = index.data(Qt::EditRole);
        bool ok = false;
        const int percent = v.toInt(&ok);
        const bool status =
            index.model()->headerData(index.column(), Qt::Horizontal, GridRoles::FieldName).toString() ==
            QLatin1String("Status");
        if (!status || !v.isValid() || v.toString().isEmpty() || !ok || percent < 0 || percent > 100) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Saving and restoring the painter keeps the bold font and the pen from leaking into the
        // cells painted after this one.
        painter->save();
        QRect bar = option.rect;
        // Integer arithmetic rounds down: 1 per cent of a 150-pixel cell gives a 1-pixel bar.
        bar.setWidth(option.rect.width() * percent / 100);
        painter->fillRect(bar, option.palette.highlight());
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(option.palette.highlightedText().color());
        painter->drawText(option.rect, Qt::AlignCenter, QString::number(percent) + QStringLiteral(" %"));
        painter->restore();
    }
};

// The stored results of a measurement, each named as the report names it, in the language shown (the name
// stored with it is that of its read's language).
class ResultListModel : public SqlQueryGridModel {
public:
    using SqlQueryGridModel::SqlQueryGridModel;
    // Only the display role of the Result column is replaced. The name comes from
    // TVKX_DVX_ENUM_Trans::ResultName, called with the row's Result_ID, the stored text and the
    // current language texts. Without a Result_ID column the stored text is shown unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant stored = SqlQueryGridModel::data(index, role);
        if (role != Qt::DisplayRole || record().fieldName(index.column()) != QLatin1String("Result"))
            return stored;
        const int id = record().indexOf(QStringLiteral("Result_ID"));
        if (id < 0)
            return stored;
        return TVKX_DVX_ENUM_Trans::ResultName(
            SqlQueryGridModel::data(this->index(index.row(), id)).toLongLong(), stored.toString(),
            LanguageTexts());
    }
};

// The title row of a read-out grid whose column of one Boolean field has a check box for its title, drawn
// 3 pixels inside the title cell, empty or ticked as the frame's check box for that column is.
class CheckTitleHeader : public QHeaderView {
public:
    // The header does not own the check box. It reads the box's state only when painting, so the
    // owner must repaint the header after the box changes. Clickable sections make the header emit
    // sectionClicked.
    CheckTitleHeader(QString field, const QCheckBox* state, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), m_field(std::move(field)), m_state(state) {
        setSectionsClickable(true);
    }

protected:
    // Only the section whose field name matches m_field is drawn this way. It gets the plain
    // header background from an option that carries no title text, with the check box drawn in
    // place of the title.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!model() ||
            model()->headerData(logicalIndex, Qt::Horizontal, GridRoles::FieldName).toString() != m_field) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        painter->save();
        QStyleOptionHeader title;
        initStyleOption(&title);
        title.rect = rect;
        title.section = logicalIndex;
        style()->drawControl(QStyle::CE_Header, &title, painter, this);
        painter->setClipRect(rect); // the title's drawing may leave a clip behind
        QStyleOptionButton box;
        box.initFrom(this);
        const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &box, this);
        const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &box, this);
        // With a 13 by 13 indicator in a 100 by 24 section, the box is 13 by 13 at 3 pixels from
        // the left and top. In a section only 15 pixels high its height shrinks to 9, so it stays
        // inside the 3-pixel margin.
        box.rect = QRect(rect.left() + 3, rect.top() + 3, std::min(w, rect.width() - 6),
                         std::min(h, rect.height() - 6));
        box.state = QStyle::State_Enabled | (m_state->isChecked() ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
        painter->restore();
    }

private:
    QString m_field;
    const QCheckBox* m_state;
};

} // namespace

// Meas, MeasData and Resultfields refer to the read-out area's tables, and Devices and VQResults
// refer to this frame's own tables. Most widgets get their parent from the layouts below. The two
// hidden check boxes are parented to the frame directly because they are never laid out, yet the
// title rows read them.
TFrm_DVXAnalysis::TFrm_DVXAnalysis(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), false, parent), Meas(Area.Meas), MeasData(Area.MeasData),
      Resultfields(Area.Resultfields), Devices(m_devices), VQResults(m_vqResults), SMDBGrid1(new DataGrid),
      SMDBGrid2(new DataGrid), SMDBGrid3(new DataGrid), SMDBGrid4(new DataGrid), SMDBGrid5(new DataGrid),
      Button1(new QPushButton), Button2(new QPushButton), buCloseGrid(new QPushButton(QStringLiteral("X"))),
      buDetails(new QPushButton), buStartBT(new QPushButton), buDelete(new QToolButton),
      cbReadAllMeas(new QCheckBox), cbAddAllMeas(new QCheckBox(this)), cbAllDevices(new QCheckBox(this)),
      pbIRRead(new QProgressBar), lbDevices(new QLabel), spMain(new QSplitter(Qt::Horizontal)),
      spReadout(new QSplitter(Qt::Vertical)), m_texts("TFrm_DVXAnalysis"), m_results(new ResultListModel),
      m_devices(QStringLiteral("Devices")), m_vqResults(QStringLiteral("VQResults")) {
    // Each registration keeps a setter with its untranslated text, so that changeEvent's
    // retranslate call can set every caption again in the new language.
    m_texts.add(Button1, &QPushButton::setText, QT_TR_NOOP("Details"));
    m_texts.add(Button2, &QPushButton::setText, QT_TR_NOOP("Speichern"));
    m_texts.add(buDetails, &QPushButton::setText, QT_TR_NOOP("Details"));
    m_texts.add(buStartBT, &QPushButton::setText, QT_TR_NOOP("Auslesen"));
    m_texts.add(cbReadAllMeas, &QCheckBox::setText, QT_TR_NOOP("Alle Messungen auslesen"));
    m_texts.add(cbAddAllMeas, &QCheckBox::setText, QT_TR_NOOP("Alle Messungen speichern"));
    m_texts.add(cbAllDevices, &QCheckBox::setText, QT_TR_NOOP("Alle Geräte"));
    m_texts.add(lbDevices, &QLabel::setText, QT_TR_NOOP("Geräte:"));
    // The field order must match the values that FillDeviceListDataset appends. Status is the
    // integer StatusDelegate draws as a bar, and the 50 characters of Statusinfo match the cut
    // made in startThread's StatusInfo handler.
    m_devices.setFields({{QStringLiteral("Selected"), TFieldType::ftBoolean},
                         {QStringLiteral("ID"), TFieldType::ftString, 40},
                         {QStringLiteral("Name"), TFieldType::ftString, 50},
                         {QStringLiteral("Serial"), TFieldType::ftString, 20},
                         {QStringLiteral("Bt_mac"), TFieldType::ftString, 40},
                         {QStringLiteral("Device_Typ"), TFieldType::ftInteger},
                         {QStringLiteral("Status"), TFieldType::ftInteger},
                         {QStringLiteral("Statusinfo"), TFieldType::ftString, 50}});
    m_devices.open();
    // The field order must match the rows that showReadResultsOfCurrent builds: the result's name,
    // then Phase, Time, Date and Display_Value.
    m_vqResults.setFields({{QStringLiteral("Result"), TFieldType::ftString, 50},
                           {QStringLiteral("Phase"), TFieldType::ftString, 40},
                           {QStringLiteral("Time"), TFieldType::ftTime},
                           {QStringLiteral("Date"), TFieldType::ftDate},
                           {QStringLiteral("Display_Value"), TFieldType::ftString, 50}});
    m_vqResults.open();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 45, 4, 4); // below the breadcrumb bar
    layout->addWidget(spMain);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new QHBoxLayout;
    // buildNavigator fills m_navigator, which updateNavigator uses at the end of this constructor.
    buildNavigator(navigator);
    leftLayout->addLayout(navigator);
    FilterBar = new GridFilterBar(SMDBGrid1, left);
    leftLayout->addWidget(FilterBar);
    leftLayout->addWidget(SMDBGrid1, 1);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addStretch();
    leftButtons->addWidget(Button1);
    leftLayout->addLayout(leftButtons);
    leftLayout->addWidget(SMDBGrid2);
    // The results grid starts collapsed. Button1 switches its height between 0 and 250 pixels.
    SMDBGrid2->setFixedHeight(0);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(lbDevices);
    top->addStretch();
    top->addWidget(buCloseGrid);
    rightLayout->addLayout(top);
    // These boxes are never shown. Their state is drawn in the title rows of grids 3 and 4
    // instead.
    cbAddAllMeas->hide();
    cbAllDevices->hide();
    auto* devicesPane = new QWidget;
    auto* devicesLayout = new QVBoxLayout(devicesPane);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    devicesLayout->addWidget(SMDBGrid4);
    auto* measPane = new QWidget;
    auto* measLayout = new QVBoxLayout(measPane);
    measLayout->setContentsMargins(0, 0, 0, 0);
    auto* measTitle = new QHBoxLayout;
    auto* measCaption = new QLabel;
    m_texts.add(measCaption, &QLabel::setText, QT_TR_NOOP("Messungen:"));
    measTitle->addWidget(measCaption);
    measTitle->addWidget(pbIRRead, 1);
    pbIRRead->setRange(0, 100);
    pbIRRead->hide();
    measLayout->addLayout(measTitle);
    measLayout->addWidget(SMDBGrid3, 1);
    spReadout->addWidget(devicesPane);
    spReadout->addWidget(measPane);
    // The three panes of spReadout are, in order, the device list, the read measurements and the
    // read results. The size lists passed to setReadoutSizes follow this order.
    spReadout->addWidget(SMDBGrid5);
    rightLayout->addWidget(spReadout, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbReadAllMeas);
    bottom->addStretch();
    bottom->addWidget(buDetails);
    bottom->addWidget(buStartBT);
    bottom->addWidget(Button2);
    rightLayout->addLayout(bottom);
    spMain->addWidget(left);
    spMain->addWidget(right);
    // The left pane takes the whole width and the read-out pane none. For example, with a splitter
    // width of 1000 pixels the sizes are 1000 and 0.
    setReadoutSizes(100, {30, 70, 0});

    // The grid shows the data module's query directly. Extended row selection lets the delete
    // action take several marked measurements.
    SMDBGrid1->setSourceModel(m_dm.UQMeas());
    SMDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SMDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SMDBGrid2->setSourceModel(m_results.get());
    // The title of the first column of grids 3 and 4 is a check box that ticks or clears every row.
    SMDBGrid3->setHorizontalHeader(new CheckTitleHeader(QStringLiteral("Save"), cbAddAllMeas, SMDBGrid3));
    SMDBGrid4->setHorizontalHeader(new CheckTitleHeader(QStringLiteral("Selected"), cbAllDevices, SMDBGrid4));
    // The read-out models are parented to the frame. The results model is held by m_results.
    SMDBGrid3->setSourceModel(new ReadoutModel(Meas, this));
    SMDBGrid4->setSourceModel(new ReadoutModel(Devices, this));
    SMDBGrid4->setItemDelegate(new StatusDelegate(SMDBGrid4));
    SMDBGrid5->setSourceModel(new MemTableModel(VQResults, this));
    // Only the Boolean columns of the read-out grids are edited, by a click on the check box.
    SMDBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SMDBGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The memory tables get their display labels before the stored grid layouts are loaded. Grid
    // 5's layout is loaded only when buDetailsClick opens its pane.
    applyTitles();
    for (int number : {1, 2, 3, 4})
        InitGrid(number);
    // The stored results are queried only when the database is open.
    if (m_dm.isOpen())
        showResultsOfCurrent();

    // Both a new current row and a reset of the list (a requery) refresh the results grid.
    connect(SMDBGrid1, &QAbstractItemView::doubleClicked, this, &TFrm_DVXAnalysis::measDblClick);
    connect(SMDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrm_DVXAnalysis::showResultsOfCurrent);
    connect(m_dm.UQMeas(), &QAbstractItemModel::modelReset, this, &TFrm_DVXAnalysis::showResultsOfCurrent);
    // The current read measurement decides which read results fill grid 5.
    connect(SMDBGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrm_DVXAnalysis::showReadResultsOfCurrent);
    connect(Button1, &QAbstractButton::clicked, this,
            [this] { SMDBGrid2->setFixedHeight(SMDBGrid2->height() > 0 ? 0 : 250); });
    connect(Button2, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::Button2Click);
    connect(buCloseGrid, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::buCloseGridClick);
    connect(buDetails, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::buDetailsClick);
    connect(buStartBT, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::buStartBTClick);
    connect(cbAddAllMeas, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::cbAddAllMeasClick);
    connect(cbAllDevices, &QAbstractButton::clicked, this, &TFrm_DVXAnalysis::cbAllDevicesClick);
    // A click on the title of the first column ticks or clears every row. The grids' own title rows were
    // replaced: their clicks are the grids' title clicks.
    for (DataGrid* grid : {SMDBGrid3, SMDBGrid4})
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid, [grid](int section) {
            // The header's click is passed on as the grid's title click with the field name. This
            // lets the handlers below recognise the column by its field, wherever the saved layout
            // moved it.
            emit grid->titleClicked(
                grid->model()->headerData(section, Qt::Horizontal, GridRoles::FieldName).toString());
        });
    connect(SMDBGrid3, &DataGrid::titleClicked, this, [this](const QString& field) {
        // click() toggles the hidden box and emits clicked, which runs cbAddAllMeasClick with the
        // new state.
        if (field == QLatin1String("Save"))
            cbAddAllMeas->click();
    });
    connect(SMDBGrid4, &DataGrid::titleClicked, this, [this](const QString& field) {
        if (field == QLatin1String("Selected"))
            cbAllDevices->click();
    });
    // The filter bar filters the data module's list, which the exchange export takes as it is shown; the
    // filters the list has already are shown. The grid knows the list's columns by their titles.
    const auto fieldOfTitle = [this](const QString& title, bool toField) {
        // With toField true this turns a shown column title into its field name, and with false a
        // field name into its shown title. An empty string is returned when no column matches. If
        // the header of field Serial reads S, then fieldOfTitle(S, true) gives Serial and
        // fieldOfTitle(Serial, false) gives S.
        QSqlQueryModel* list = m_dm.UQMeas();
        const QSqlRecord fields = list->record();
        for (int c = 0; c < fields.count(); ++c) {
            const QString shown = list->headerData(c, Qt::Horizontal).toString();
            if (toField ? shown == title : fields.fieldName(c) == title)
                return toField ? fields.fieldName(c) : shown;
        }
        return QString();
    };
    // The stored filters are keyed by field and the bar's edits by title. The signal blocker keeps
    // setText from emitting filterChanged, which would write the filters straight back.
    for (auto it = m_dm.MeasListFilters().cbegin(); it != m_dm.MeasListFilters().cend(); ++it)
        if (QLineEdit* edit = FilterBar->edit(fieldOfTitle(it.key(), false))) {
            const QSignalBlocker quiet(edit);
            edit->setText(it.value());
        }
    connect(FilterBar, &GridFilterBar::filterChanged, this,
            [this, fieldOfTitle](const QHash<QString, QString>& shown) {
                // Titles that match no column of the list are dropped. An unchanged filter set
                // returns early, so the list is not queried again.
                QHash<QString, QString> filters;
                for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                    if (const QString field = fieldOfTitle(it.key(), true); !field.isEmpty())
                        filters.insert(field, it.value());
                if (filters == m_dm.MeasListFilters())
                    return;
                try {
                    // A database error leaves the filters unapplied. The error is shown only when
                    // the module has a user interface.
                    m_dm.SetMeasListFilters(filters);
                } catch (const DatabaseError& e) {
                    if (m_dm.ui())
                        m_dm.ui()->showMessage(PreparedSaves::shownError(e.message()));
                }
            });
    // The navigator's enabled buttons follow the list's row count and the current row.
    connect(m_dm.UQMeas(), &QAbstractItemModel::modelReset, this, &TFrm_DVXAnalysis::updateNavigator);
    connect(SMDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrm_DVXAnalysis::updateNavigator);
    updateNavigator();
    // The column-title dialog from each grid's popup.
    const QList<DataGrid*> grids = {SMDBGrid1, SMDBGrid2, SMDBGrid3, SMDBGrid4, SMDBGrid5};
    // The grid number used by the layout and title methods is the list index plus one. The menu
    // lives on the stack while exec blocks.
    for (int i = 0; i < grids.size(); ++i) {
        DataGrid* grid = grids[i];
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, i](const QPoint& at) {
            QMenu menu;
            menu.addAction(tr("Tabelleneinstellungen ändern/speichern"), this,
                           [this, i] { Tabelleneinstellungenspeichern(i + 1); });
            menu.addSeparator();
            menu.addAction(tr("Feldbeschriftung ändern"), this,
                           [this, i] { FeldbeschriftungndernClick(i + 1); });
            menu.exec(grid->viewport()->mapToGlobal(at));
        });
    }
}

TFrm_DVXAnalysis::~TFrm_DVXAnalysis() {
    // A read-out that still runs is stopped between two files and awaited before the tables and the link it
    // uses go; what it would still report is dropped with the frame.
    for (TVKX_MeasRead_Thread* thread : {static_cast<TVKX_MeasRead_Thread*>(FMeasReadThreadBT.get()),
                                         static_cast<TVKX_MeasRead_Thread*>(FMeasReadThreadIR.get())}) {
        // A null pointer means there is no read-out of that kind.
        if (thread == nullptr)
            continue;
        thread->disconnect(this);
        thread->stop();
        thread->wait();
    }
}

// The suffixes are those captionSuffix gives for grids 4, 3 and 5.
void TFrm_DVXAnalysis::applyTitles() {
    m_dm.ApplyDisplaylabels(Devices, QStringLiteral("Devices"));
    m_dm.ApplyDisplaylabels(Meas, QStringLiteral("MeasTemp"));
    m_dm.ApplyDisplaylabels(VQResults, QStringLiteral("ResultsTemp"));
}

// Qt::UniqueConnection keeps repeated InitFrame calls from connecting the read clicks twice. Each
// call clears the read type and rereads the device list from the database.
void TFrm_DVXAnalysis::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    FReadType = DVX_Read_NotAssigned;
    if (FConnectButton) {
        FConnectButton->MeasReadActive = true;
        connect(FConnectButton, &TVKX_ConnectButton::OnIRMeasReadClick, this,
                &TFrm_DVXAnalysis::MeasReadIRClick, Qt::UniqueConnection);
        connect(FConnectButton, &TVKX_ConnectButton::OnBTMeasReadClick, this,
                &TFrm_DVXAnalysis::MeasReadBTClick, Qt::UniqueConnection);
    }
    FillDeviceListDataset();
}

// Maps the grid's current row to the row of the query model. Without a current row the ID is an
// empty string.
QString TFrm_DVXAnalysis::currentMeasId() const {
    const int row = SMDBGrid1->currentSourceRow();
    return row < 0 ? QString() : m_dm.UQMeas()->record(row).value(QStringLiteral("ID")).toString();
}

// Without a current row the menu ID is -1.
int TFrm_DVXAnalysis::currentMenuId() const {
    const int row = SMDBGrid1->currentSourceRow();
    return row < 0 ? -1 : m_dm.UQMeas()->record(row).value(QStringLiteral("Menu_ID")).toInt();
}

// QSqlQueryModel loads rows in batches, so the whole list is fetched first, which lets the search
// reach every stored row. Returns false when no row has that ID.
bool TFrm_DVXAnalysis::selectMeas(const QString& measId) {
    QSqlQueryModel* list = m_dm.UQMeas();
    while (list->canFetchMore())
        list->fetchMore();
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->record(row).value(QStringLiteral("ID")).toString() == measId) {
            SMDBGrid1->setCurrentIndex(SMDBGrid1->model()->index(row, 0));
            return true;
        }
    }
    return false;
}

// The signal is emitted only while a measurement is current.
void TFrm_DVXAnalysis::measDblClick() {
    if (!currentMeasId().isEmpty())
        emit OnMeasDblClick(this);
}

// Without a current measurement, the results are queried with an empty ID and the menu -1. Any
// std::exception clears the model, and the columns are set up in either case.
void TFrm_DVXAnalysis::showResultsOfCurrent() {
    const QString id = currentMeasId();
    try {
        // Without a current measurement the list is empty but keeps its columns, and with them its layout.
        m_results->setQuery(m_dm.measResults(id, id.isEmpty() ? -1 : currentMenuId()));
        m_dm.ApplyDisplaylabels(*m_results, QStringLiteral("Results"));
    } catch (const std::exception&) {
        m_results->clear();
    }
    showResultColumns();
}

void TFrm_DVXAnalysis::showResultColumns() {
    // Returns early when the query has no columns or the grid already holds persistent columns, so
    // a requery keeps the layout shown.
    if (m_results->columnCount() == 0 ||
        (SMDBGrid2->hasPersistentColumns() && !SMDBGrid2->columns().isEmpty()))
        return;
    // The user's layout, else a result's name, time and value with its unit; the keys and the typed value
    // columns behind them stay hidden.
    if (!SMDBGrid2->loadLayout(GetIniGridPath(2)) || SMDBGrid2->columns().isEmpty())
        SMDBGrid2->showFields(
            {QStringLiteral("Result"), QStringLiteral("Time"), QStringLiteral("Display_Value")});
}

void TFrm_DVXAnalysis::showReadResultsOfCurrent() {
    // The results of the current read measurement with the names of its menu's results.
    VQResults.emptyTable();
    const int row = SMDBGrid3->currentSourceRow();
    // A current row from an older, longer table is ignored, and the results stay empty.
    if (row < 0 || row >= Meas.recordCount())
        return;
    const QString measId = Meas.valueAt(row, Meas.fieldIndex(u"ID")).toString();
    const int menuId = Meas.valueAt(row, Meas.fieldIndex(u"Menu_ID")).toInt();
    // Maps the result IDs of the measurement's menu to their names. A failed query leaves this
    // empty, so no result is listed.
    QHash<int, QString> names;
    QSqlQuery q(m_dm.connection());
    q.prepare(QStringLiteral("SELECT Result_ID, Name FROM Meas_Result WHERE Menu_ID = ?"));
    q.addBindValue(menuId);
    if (q.exec())
        while (q.next())
            names.insert(q.value(0).toInt(), q.value(1).toString());
    // Looks up the column index by name on each call.
    const auto f = [&](QStringView name) { return Resultfields.fieldIndex(name); };
    QList<MemTable::Row> rows;
    for (int r = 0; r < Resultfields.storedRowCount(); ++r) {
        if (Resultfields.storedValue(r, f(u"Meas_ID")).toString() != measId)
            continue;
        const int resultId = Resultfields.storedValue(r, f(u"Result_ID")).toInt();
        // Results whose ID does not belong to the menu are skipped.
        if (!names.contains(resultId))
            continue;
        rows.append({names.value(resultId), Resultfields.storedValue(r, f(u"Phase")),
                     Resultfields.storedValue(r, f(u"Time")), Resultfields.storedValue(r, f(u"Date")),
                     Resultfields.storedValue(r, f(u"Display_Value"))});
    }
    for (const MemTable::Row& r : rows)
        VQResults.appendRecord(r);
}

// The width is at least 1000 pixels and the height at least 500, so the sizes still have
// proportions before the splitters are laid out. For example, leftPercent 45 and width 1200 give
// 540 and 660 pixels, and rows {30, 40, -250} at height 600 give 180, 240 and 250 pixels.
void TFrm_DVXAnalysis::setReadoutSizes(int leftPercent, const QList<int>& rows) {
    const int width = std::max(spMain->width(), 1000);
    spMain->setSizes({width * leftPercent / 100, width * (100 - leftPercent) / 100});
    const int height = std::max(spReadout->height(), 500);
    QList<int> sizes;
    for (int r : rows)
        sizes << (r < 0 ? -r : height * r / 100); // negative: pixels
    spReadout->setSizes(sizes);
}

// A failed query leaves the list empty. Only the first row of each serial is kept, so a device
// stored twice appears once. New rows start unselected, with status 0 and no status text, and the
// cursor ends on the first row.
void TFrm_DVXAnalysis::FillDeviceListDataset() {
    Devices.emptyTable();
    QSqlQuery q(m_dm.connection());
    if (!q.exec(QStringLiteral("SELECT ID, Name, Serial, Bt_mac, Device_Typ FROM Devices")))
        return;
    QSet<QString> serials;
    while (q.next()) {
        const QString serial = q.value(2).toString();
        if (serials.contains(serial))
            continue;
        serials.insert(serial);
        Devices.appendRecord({false, q.value(0), q.value(1), serial, q.value(3), q.value(4), 0, QVariant()});
    }
    Devices.first();
}

// FillDeviceListDataset empties the device list again, so the list is rebuilt from the database
// with every selection cleared. The device pane is shown, and the left pane gets 45 per cent of
// the width.
void TFrm_DVXAnalysis::MeasReadBTClick() {
    Devices.emptyTable();
    Meas.emptyTable();
    FillDeviceListDataset();
    FReadType = DVX_Read_BT;
    pbIRRead->hide();
    SMDBGrid4->parentWidget()->show();
    lbDevices->show();
    setReadoutSizes(45, {30, 70, 0});
}

// Infrared needs no device choice: the device pane is hidden and the read starts at once. It does
// not start while an infrared thread object still exists, which lasts until WMFreeReadThread frees
// it.
void TFrm_DVXAnalysis::MeasReadIRClick() {
    Meas.emptyTable();
    pbIRRead->show();
    FReadType = DVX_Read_IR;
    SMDBGrid4->parentWidget()->hide();
    lbDevices->hide();
    setReadoutSizes(50, {0, 100, 0});
    if (!FMeasReadThreadIR)
        ReadMeasDataIR();
}

// A kind whose thread object still exists does nothing. Without a chosen kind, a message is shown
// when the module has a user interface.
void TFrm_DVXAnalysis::buStartBTClick() {
    switch (FReadType) {
    case DVX_Read_BT:
        if (!FMeasReadThreadBT)
            ReadMeasDataBT();
        break;
    case DVX_Read_IR:
        if (!FMeasReadThreadIR)
            ReadMeasDataIR();
        break;
    case DVX_Read_NotAssigned:
        m_dm.ui() ? m_dm.ui()->showMessage(tr("Es wurde keine Verbindungsart ausgewählt.")) : void();
        break;
    }
}

// True from the start of a read until WMFreeReadThread frees the thread, which includes the time
// after the run has ended.
bool TFrm_DVXAnalysis::readThreadExists() const {
    return FMeasReadThreadBT || FMeasReadThreadIR;
}

// True only while one of the threads has not finished its run.
bool TFrm_DVXAnalysis::readThreadRunning() const {
    return (FMeasReadThreadBT && !FMeasReadThreadBT->isFinished()) ||
           (FMeasReadThreadIR && !FMeasReadThreadIR->isFinished());
}

// If a read is running, the close is stored in m_closeAfterReadout and ReadMeasFinishedSync runs
// it. A second call during the same read replaces the stored close. If nothing is running, the
// close runs at once.
void TFrm_DVXAnalysis::EndReadoutByDisconnect(const std::function<void()>& close) {
    bool running = false;
    for (TVKX_MeasRead_Thread* thread : {static_cast<TVKX_MeasRead_Thread*>(FMeasReadThreadBT.get()),
                                         static_cast<TVKX_MeasRead_Thread*>(FMeasReadThreadIR.get())})
        if (thread && !thread->isFinished()) {
            thread->stopByDisconnect();
            running = true;
        }
    // The read-out ends after the file under way and drops its device itself; the link is closed once it
    // has ended, never under a transfer.
    if (running)
        m_closeAfterReadout = close;
    else
        close();
}

// Clears all four read-out tables, closes the current connections and connects the link again.
// Returns false when the link cannot connect, and then no thread is made.
bool TFrm_DVXAnalysis::prepareReadout() {
    Meas.emptyTable();
    MeasData.emptyTable();
    Resultfields.emptyTable();
    VQResults.emptyTable();
    TVKX_DVX_Link* link = m_dm.VKX_Link;
    try {
        // The other kind's connection first, then this kind's. The read-out takes the device over: that
        // is no lost connection to report.
        CloseConnections([this, link] {
            if (FReadType == DVX_Read_BT) {
                link->DisconnectIR();
                link->DisconnectBT();
            } else {
                link->DisconnectBT();
                link->DisconnectIR();
            }
        });
    } catch (const std::exception&) {
        // A Bluetooth module that cannot be dropped: the read-out tries again and reports it.
    }
    if (!m_dm.ConnectLink()) {
        // ReadMeasDataBT disabled the device list before preparing, and a failed connect enables
        // it again.
        SMDBGrid4->setEnabled(true);
        return false;
    }
    // The stored list is read to its end, so that this connection holds no read lock on the file while the
    // read-out's own connection writes.
    QSqlQueryModel* list = m_dm.UQMeas();
    while (list->canFetchMore())
        list->fetchMore();
    return true;
}

// The start button stays disabled until ReadMeasFinishedSync. ReadAll and ExpectedDeviceType are
// set before start, as the run reads them. The thread's signals come from its worker, and with
// this frame as context their handlers run on the frame's thread.
void TFrm_DVXAnalysis::startThread(TVKX_MeasRead_Thread* thread) {
    buStartBT->setEnabled(false);
    thread->ReadAll = cbReadAllMeas->isChecked();
    thread->ExpectedDeviceType = m_dm.CurrentDeviceType();
    connect(thread, &TVKX_MeasRead_Thread::MeasRead, this,
            [this](const DvxReadoutArea::MeasRows& rows) { Area.append(rows); });
    connect(thread, &TVKX_MeasRead_Thread::DeviceConnected, this, [this, thread](const QString& serial) {
        if (!FConnectButton)
            return;
        FConnectButton->SetSerial(serial);
        // The kind is told by comparing with FMeasReadThreadIR. This works because the thread
        // pointers are set before startThread is called.
        FConnectButton->SetConnectedState(thread == FMeasReadThreadIR.get() ? buCoIRConnect : buCoBTConnect);
    });
    connect(thread, &TVKX_MeasRead_Thread::DeviceDisconnected, this, [this] {
        if (!FConnectButton)
            return;
        FConnectButton->SetSerial(QString());
        FConnectButton->SetConnectedState(buCoNotConnected);
        FConnectButton->ConnectType = btConnect;
        FConnectButton->SetAnimate(true);
    });
    // An infrared read moves the progress bar. A Bluetooth read puts the per cent into the device
    // row it names, and a row that moveTo cannot reach is ignored.
    connect(thread, &TVKX_MeasRead_Thread::CountSync, this, [this, thread](int row, int percent) {
        if (thread == FMeasReadThreadIR.get()) {
            pbIRRead->setValue(percent);
        } else if (Devices.moveTo(row)) {
            Devices.edit();
            Devices.setValue(u"Status", percent);
            Devices.post();
        }
    });
    connect(thread, &TVKX_MeasRead_Thread::StatusInfo, this, [this](int row, const QString& text) {
        if (Devices.moveTo(row)) {
            Devices.edit();
            // The text is cut to the 50 characters of the Statusinfo field.
            Devices.setValue(u"Statusinfo", text.left(50));
            Devices.post();
        }
    });
    connect(thread, &TVKX_MeasRead_Thread::FinishedSync, this, &TFrm_DVXAnalysis::ReadMeasFinishedSync);
    // The page's handling of connects and disconnects stays away while the read-out drives the connections.
    UnbindLinkEvents();
    thread->start();
    if (FConnectButton) {
        FConnectButton->ConnectType = thread == FMeasReadThreadIR.get() ? irConnect : btConnect;
        FConnectButton->SetAnimate(true);
    }
}

// The device list is disabled so the selection cannot change during the read. Every stored device
// row is handed over in stored order, with its Selected flag, whether it is selected or not.
void TFrm_DVXAnalysis::ReadMeasDataBT() {
    SMDBGrid4->setEnabled(false);
    if (!prepareReadout())
        return;
    FMeasReadThreadBT = std::make_unique<TVKX_MeasRead_ThreadBT>(m_dm);
    for (int r = 0; r < Devices.storedRowCount(); ++r) {
        const auto v = [&](QStringView field) { return Devices.storedValue(r, Devices.fieldIndex(field)); };
        FMeasReadThreadBT->Devices.append({v(u"Selected").toBool(), v(u"ID").toString(),
                                           v(u"Name").toString(), v(u"Serial").toString(),
                                           v(u"Bt_mac").toString(), v(u"Device_Typ").toInt()});
    }
    startThread(FMeasReadThreadBT.get());
}

void TFrm_DVXAnalysis::ReadMeasDataIR() {
    if (!prepareReadout())
        return;
    FMeasReadThreadIR = std::make_unique<TVKX_MeasRead_ThreadIR>(m_dm);
    startThread(FMeasReadThreadIR.get());
}

// Returns at once unless a read thread is the sender. The stored close runs once: it is moved out
// and cleared before the call. The summary takes the connection failure first, then the count
// read, then "none found". For example, a read ended by a disconnect with 3 files left adds a
// sentence naming those 3 files. Errors are shown in their own message before the summary.
void TFrm_DVXAnalysis::ReadMeasFinishedSync() {
    auto* thread = qobject_cast<TVKX_MeasRead_Thread*>(sender());
    if (thread == nullptr)
        return;
    thread->wait(); // its last notification came; the thread ends at once
    if (m_closeAfterReadout) {
        const std::function<void()> close = std::move(m_closeAfterReadout);
        m_closeAfterReadout = nullptr;
        close();
    }
    SMDBGrid4->setEnabled(true);
    const bool infrared = thread == FMeasReadThreadIR.get();
    QString text;
    if (!thread->ConnectFailure().isEmpty())
        text = thread->ConnectFailure();
    else if (thread->ReadedMeas() > 0)
        text = (infrared ? tr("Es wurden %1 neue Messungen ausgelesen.")
                         : tr("Es wurden %1 Messungen ausgelesen."))
                   .arg(thread->ReadedMeas());
    else
        text = tr("Es wurden keine neuen Messungen gefunden.");
    // Ended by the user's disconnect: said so, with what was left on the device.
    QString opening = tr("Vorgang abgeschlossen. ");
    if (thread->EndedByDisconnect()) {
        opening = tr("Das Auslesen wurde durch das Trennen der Verbindung beendet. ");
        if (thread->FilesLeft() == 1)
            text += u' ' + tr("1 Datei wurde nicht ausgelesen.");
        else if (thread->FilesLeft() > 1)
            text += u' ' + tr("%1 Dateien wurden nicht ausgelesen.").arg(thread->FilesLeft());
    }
    DvxDataUi* ui = m_dm.ui();
    if (ui && !thread->MeasErrors().isEmpty()) {
        QString errors = tr("Es sind folgende Fehler aufgetreten: ") + QStringLiteral("\r\n");
        for (const QString& e : thread->MeasErrors())
            errors += e + QStringLiteral("\r\n");
        ui->showMessage(errors);
    }
    if (FConnectButton)
        FConnectButton->SetConnectedState(buCoNotConnected);
    if (ui)
        ui->showMessage(opening + text);
    // The thread is the sender of this call, so it is freed only through a queued call, after this
    // handler has returned.
    QMetaObject::invokeMethod(this, &TFrm_DVXAnalysis::WMFreeReadThread, Qt::QueuedConnection);
    RefreshLinkEvents();
    showReadResultsOfCurrent();
    buStartBT->setEnabled(true);
}

// Frees only the threads whose run has ended, and then sets the infrared progress bar back to 0.
void TFrm_DVXAnalysis::WMFreeReadThread() {
    if (FMeasReadThreadBT && FMeasReadThreadBT->isFinished())
        FMeasReadThreadBT.reset();
    if (FMeasReadThreadIR && FMeasReadThreadIR->isFinished()) {
        FMeasReadThreadIR.reset();
        pbIRRead->setValue(0);
    }
}

// Gives the left pane the whole width again, empties the read-out tables and clears the read-all
// box. A running read is not stopped.
void TFrm_DVXAnalysis::buCloseGridClick() {
    pbIRRead->hide();
    setReadoutSizes(100, {30, 70, 0});
    Meas.emptyTable();
    Resultfields.emptyTable();
    MeasData.emptyTable();
    VQResults.emptyTable();
    cbReadAllMeas->setChecked(false);
}

// The results pane is shown when its size is 0 and hidden otherwise, and the left pane keeps its
// current share. For example, pane sizes of 450 in a 1000-pixel splitter give 45 per cent. The
// results pane is a fixed 250 pixels, and the device pane keeps 30 per cent only while it is
// visible.
void TFrm_DVXAnalysis::buDetailsClick() {
    const bool devicesShown = SMDBGrid4->parentWidget()->isVisibleTo(this);
    const bool show = spReadout->sizes().value(2) == 0;
    if (show) {
        m_dm.ApplyDisplaylabels(VQResults, QStringLiteral("ResultsTemp"));
        InitGrid(5);
        setReadoutSizes(spMain->sizes().value(0) * 100 / std::max(1, spMain->width()),
                        devicesShown ? QList<int>{30, 40, -250} : QList<int>{0, 70, -250});
    } else {
        setReadoutSizes(spMain->sizes().value(0) * 100 / std::max(1, spMain->width()),
                        devicesShown ? QList<int>{30, 70, 0} : QList<int>{0, 100, 0});
    }
}

// Stores the read measurements, their data and their result fields. A database error is shown when
// the module has a user interface.
void TFrm_DVXAnalysis::Button2Click() {
    try {
        m_dm.SaveMeasAtDB(Meas, MeasData, Resultfields);
    } catch (const DatabaseError& e) {
        if (m_dm.ui())
            m_dm.ui()->showMessage(PreparedSaves::shownError(e.message()));
    }
}

// Sets the field in every row through the cursor, then puts the cursor back when it had a row. An
// empty table is left unchanged.
void TFrm_DVXAnalysis::setAll(MemTable& table, QStringView field, bool value) {
    const int current = table.recNo();
    const int index = table.fieldIndex(field);
    for (int row = 0; row < table.recordCount(); ++row) {
        table.moveTo(row);
        table.edit();
        table.setValue(index, value);
        table.post();
    }
    if (current >= 0)
        table.moveTo(current);
}

// The title row is repainted as well, because its check box reads cbAddAllMeas only when painted.
void TFrm_DVXAnalysis::cbAddAllMeasClick() {
    setAll(Meas, u"Save", cbAddAllMeas->isChecked());
    SMDBGrid3->viewport()->update();
    SMDBGrid3->horizontalHeader()->viewport()->update();
}

void TFrm_DVXAnalysis::cbAllDevicesClick() {
    setAll(Devices, u"Selected", cbAllDevices->isChecked());
    SMDBGrid4->viewport()->update();
    SMDBGrid4->horizontalHeader()->viewport()->update();
}

// Does nothing without a user interface or without the user's yes. Marked rows are taken, else the
// current row. IDs are collected before any deletion, because the rows move once the list changes.
// A database error stops the remaining deletions, and the list is refreshed in either case.
void TFrm_DVXAnalysis::SMDBNavigator1DeleteRecord() {
    DvxDataUi* ui = m_dm.ui();
    if (!ui || !ui->askYesNo(tr("Sollen die Messdaten unwiderruflich gelöscht werden?")))
        return;
    QList<int> rows = SMDBGrid1->markedSourceRows();
    if (rows.isEmpty() && SMDBGrid1->currentSourceRow() >= 0)
        rows << SMDBGrid1->currentSourceRow();
    QStringList ids;
    for (int row : rows)
        ids << m_dm.UQMeas()->record(row).value(QStringLiteral("ID")).toString();
    try {
        for (const QString& id : ids)
            m_dm.DeleteMeasData(id);
    } catch (const DatabaseError& e) {
        ui->showMessage(PreparedSaves::shownError(e.message()));
    }
    m_dm.RefreshMeasList();
}

// The delete entry uses the existing buDelete, and the other entries get new buttons. Tooltips are
// registered with the texts so they follow the language, and the QPointer skips a button that is
// gone. Entries without an action get no click connection.
void TFrm_DVXAnalysis::buildNavigator(QHBoxLayout* bar) {
    using DbNavigator::caption;
    const struct {
        NavButton button;
        DbNavigator::NavButton kind;
        QString symbol;
        std::function<void()> action;
    } buttons[] = {
        {NavFirst, DbNavigator::NavFirst, QStringLiteral("|\u25c0"), [this] { goToRow(0); }},
        {NavPrior, DbNavigator::NavPrior, QStringLiteral("\u25c0"),
         [this] { goToRow(SMDBGrid1->currentIndex().row() - 1); }},
        {NavNext, DbNavigator::NavNext, QStringLiteral("\u25b6"),
         [this] { goToRow(SMDBGrid1->currentIndex().row() + 1); }},
        {NavLast, DbNavigator::NavLast, QStringLiteral("\u25b6|"),
         [this] {
             QSqlQueryModel* list = m_dm.UQMeas();
             while (list->canFetchMore())
                 list->fetchMore();
             // The last row is reached only after every batch of the query has been fetched.
             goToRow(SMDBGrid1->model()->rowCount() - 1);
         }},
        {NavDelete, DbNavigator::NavDelete, QStringLiteral("\u2212"),
         [this] { SMDBNavigator1DeleteRecord(); }},
        // The list is read only: there is never a change to post or cancel.
        {NavPost, DbNavigator::NavPost, QStringLiteral("\u2713"), {}},
        {NavCancel, DbNavigator::NavCancel, QStringLiteral("\u2715"), {}},
        {NavRefresh, DbNavigator::NavRefresh, QStringLiteral("\u21bb"), [this] { SMDBNavigator1Refresh(); }},
    };
    for (const auto& b : buttons) {
        QToolButton* button = b.button == NavDelete ? buDelete : new QToolButton;
        button->setText(b.symbol);
        const DbNavigator::NavButton kind = b.kind;
        m_texts.add([button = QPointer<QToolButton>(button), kind] {
            if (button)
                button->setToolTip(caption(kind));
        });
        button->setAutoRaise(true);
        m_navigator[b.button] = button;
        if (b.action)
            connect(button, &QToolButton::clicked, this, b.action);
        bar->addWidget(button);
    }
    bar->addStretch();
}

// A current row of -1 (none) still enables First and Prior when the list has rows. For example,
// with 10 rows, the current row 9 and nothing more to fetch, Next and Last are disabled. With no
// rows, Next is enabled only if more can be fetched.
void TFrm_DVXAnalysis::updateNavigator() {
    const int rows = SMDBGrid1->model()->rowCount();
    const int row = SMDBGrid1->currentIndex().row();
    const bool more = m_dm.UQMeas()->canFetchMore();
    m_navigator[NavFirst]->setEnabled(rows > 0 && row != 0);
    m_navigator[NavPrior]->setEnabled(rows > 0 && row != 0);
    m_navigator[NavNext]->setEnabled(row < rows - 1 || more);
    m_navigator[NavLast]->setEnabled(row < rows - 1 || more);
    m_navigator[NavDelete]->setEnabled(rows > 0);
    m_navigator[NavPost]->setEnabled(false);
    m_navigator[NavCancel]->setEnabled(false);
    m_navigator[NavRefresh]->setEnabled(true);
}

// A row past the loaded end fetches one more batch before the clamp. Prior from row 0 asks for -1
// and lands on row 0. The current column is kept, or column 0 when none is current.
void TFrm_DVXAnalysis::goToRow(int row) {
    QAbstractItemModel* model = SMDBGrid1->model();
    if (row >= model->rowCount() && m_dm.UQMeas()->canFetchMore())
        m_dm.UQMeas()->fetchMore();
    if (model->rowCount() == 0)
        return;
    row = std::clamp(row, 0, model->rowCount() - 1);
    const int column = std::max(0, SMDBGrid1->currentIndex().column());
    SMDBGrid1->setCurrentIndex(model->index(row, column));
    SMDBGrid1->scrollTo(model->index(row, column));
}

// After a failed refresh the selection is left as it was. Otherwise the previous measurement is
// selected again, or the first row when it is gone or none was current.
void TFrm_DVXAnalysis::SMDBNavigator1Refresh() {
    const QString current = currentMeasId();
    try {
        m_dm.RefreshMeasList();
    } catch (const DatabaseError& e) {
        if (m_dm.ui())
            m_dm.ui()->showMessage(PreparedSaves::shownError(e.message()));
        return;
    }
    if (current.isEmpty() || !selectMeas(current))
        goToRow(0);
}

namespace {

// The caption row name suffix of grid 1 to 5.
QString captionSuffix(int grid) {
    // Indexed by grid - 1, so callers must pass 1 to 5. Grid 1 has the empty suffix.
    static const char* const zusatz[] = {"", "Results", "MeasTemp", "Devices", "ResultsTemp"};
    return QString::fromLatin1(zusatz[grid - 1]);
}

} // namespace

// Grids 1 and 2 hand the dialog their SQL model and grids 3 to 5 their memory table. After the
// dialog closes, the titles are applied again and the layout reloaded.
void TFrm_DVXAnalysis::FeldbeschriftungndernClick(int grid) {
    if (grid < 1 || grid > 5)
        return;
    TfrmDVXGridLabeling dialog(m_dm, this);
    dialog.Zusatz = captionSuffix(grid);
    QSqlQueryModel* stored = grid == 1 ? m_dm.UQMeas() : grid == 2 ? m_results.get() : nullptr;
    MemTable* table = grid == 3 ? &Meas : grid == 4 ? &Devices : grid == 5 ? &VQResults : nullptr;
    if (stored)
        dialog.setLabelingDataSet(*stored);
    else
        dialog.setLabelingDataSet(*table);
    dialog.exec();
    applyColumnTitles(grid);
    InitGrid(grid);
}

// A grid number outside 1 to 5 changes nothing.
void TFrm_DVXAnalysis::applyColumnTitles(int grid) {
    QSqlQueryModel* stored = grid == 1 ? m_dm.UQMeas() : grid == 2 ? m_results.get() : nullptr;
    MemTable* table = grid == 3 ? &Meas : grid == 4 ? &Devices : grid == 5 ? &VQResults : nullptr;
    if (stored)
        m_dm.ApplyDisplaylabels(*stored, captionSuffix(grid));
    else if (table)
        m_dm.ApplyDisplaylabels(*table, captionSuffix(grid));
}

void TFrm_DVXAnalysis::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    // Without the database the captions cannot be read: the titles stay as they are.
    if (event->type() != QEvent::LanguageChange)
        return;
    // The fixed captions follow the new language even without a database.
    m_texts.retranslate();
    if (m_dm.isOpen())
        for (int grid = 1; grid <= 5; ++grid)
            applyColumnTitles(grid);
    // The results' names in the new language.
    if (const int rows = m_results->rowCount(); rows > 0)
        emit m_results->dataChanged(m_results->index(0, 0),
                                    m_results->index(rows - 1, m_results->columnCount() - 1),
                                    {Qt::DisplayRole});
}

// Returns null for a number outside 1 to 5.
DataGrid* TFrm_DVXAnalysis::grid(int number) const {
    const QList<DataGrid*> grids = {SMDBGrid1, SMDBGrid2, SMDBGrid3, SMDBGrid4, SMDBGrid5};
    return number >= 1 && number <= grids.size() ? grids[number - 1] : nullptr;
}

// Grid 1 uses the module's own path, and grids 2 to 5 use a file per device type. With device type
// T and grid 4, the path is the ini directory followed by Grids/T_Devices.grid. Other numbers give
// an empty path.
QString TFrm_DVXAnalysis::GetIniGridPath(int grid) const {
    static const char* const names[] = {"", "Results", "MeasTemp", "Devices", "ResultTemp"};
    if (grid == 1)
        return m_dm.GetIniGridPath();
    if (grid < 2 || grid > 5)
        return {};
    return m_dm.GetIniDir() + QStringLiteral("Grids/%1_%2.grid")
                                  .arg(m_dm.CurrentDeviceType())
                                  .arg(QString::fromLatin1(names[grid - 1]));
}

void TFrm_DVXAnalysis::InitGrid(int number) {
    DataGrid* g = grid(number);
    const QString path = GetIniGridPath(number);
    if (g && !path.isEmpty())
        g->loadLayout(path); // a missing or unreadable file leaves the default columns
}

// Each grid offers its own list of fields, and grid 5 an empty one. The grid() check ensures the
// number is 1 to 5 before the list is indexed. A cancelled dialog saves nothing.
void TFrm_DVXAnalysis::Tabelleneinstellungenspeichern(int number) {
    static const QStringList allowed[] = {
        {"DeviceMenu", "Start_Time", "Start_Date", "End_Time", "End_Date", "Soft_version", "Serial",
         "Device_Typ", "Name", "ExtraInfo", "Street", "HouseNo", "Postcode", "City", "Country", "District",
         "Inspector"},
        {"Result", "Time", "Display_Value"},
        {"Save", "Menu_Name", "Start_time", "Start_date", "Soft_version", "End_date", "End_time", "Serial",
         "Device_Name", "Name", "Street", "HouseNo", "Postcode", "City", "Inspector", "DeviceMenu"},
        {"Selected", "Name", "Serial", "Device_Typ", "Status", "Statusinfo"},
        {}};
    DataGrid* g = grid(number);
    if (g == nullptr)
        return;
    TVKXSetDBGridDialog dialog(this);
    dialog.Caption = tr("Tabelleneinstellungen");
    dialog.DBGrid = g;
    dialog.AllowedFields = allowed[number - 1];
    dialog.AllowEditTitles = false;
    if (!dialog.Execute())
        return;
    const QString path = GetIniGridPath(number);
    // Creates the Grids folder on first use so the layout file can be written. A failed save shows
    // its error when the module has a user interface.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!g->saveLayout(path, &error) && m_dm.ui())
        m_dm.ui()->showMessage(error);
}
