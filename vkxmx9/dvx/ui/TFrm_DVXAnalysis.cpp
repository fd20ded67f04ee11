#include "TFrm_DVXAnalysis.h"

#include "DataGrid.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_ConnectButton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

TFrm_DVXAnalysis::TFrm_DVXAnalysis(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), false, parent), SMDBGrid1(new DataGrid),
      SMDBGrid2(new DataGrid), Button1(new QPushButton(tr("Details"))), m_results(new QSqlQueryModel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 45, 4, 4); // below the breadcrumb bar
    auto* left = new QVBoxLayout;
    left->addWidget(SMDBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    left->addLayout(buttons);
    left->addWidget(SMDBGrid2);
    SMDBGrid2->setFixedHeight(0);
    layout->addLayout(left, 1);

    SMDBGrid1->setSourceModel(m_dm.UQMeas());
    SMDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SMDBGrid2->setSourceModel(m_results.get());
    connect(SMDBGrid1, &QAbstractItemView::doubleClicked, this, &TFrm_DVXAnalysis::measDblClick);
    connect(SMDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrm_DVXAnalysis::showResultsOfCurrent);
    connect(m_dm.UQMeas(), &QAbstractItemModel::modelReset, this, &TFrm_DVXAnalysis::showResultsOfCurrent);
    connect(Button1, &QAbstractButton::clicked, this,
            [this] { SMDBGrid2->setFixedHeight(SMDBGrid2->height() > 0 ? 0 : 250); });
}

TFrm_DVXAnalysis::~TFrm_DVXAnalysis() = default;

void TFrm_DVXAnalysis::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    FReadType = DVX_Read_NotAssigned;
}

QString TFrm_DVXAnalysis::currentMeasId() const {
    const int row = SMDBGrid1->currentSourceRow();
    return row < 0 ? QString() : m_dm.UQMeas()->record(row).value(QStringLiteral("ID")).toString();
}

int TFrm_DVXAnalysis::currentMenuId() const {
    const int row = SMDBGrid1->currentSourceRow();
    return row < 0 ? -1 : m_dm.UQMeas()->record(row).value(QStringLiteral("Menu_ID")).toInt();
}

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

void TFrm_DVXAnalysis::measDblClick() {
    if (!currentMeasId().isEmpty())
        emit OnMeasDblClick(this);
}

void TFrm_DVXAnalysis::showResultsOfCurrent() {
    const QString id = currentMeasId();
    if (id.isEmpty()) {
        m_results->clear();
        return;
    }
    try {
        m_results->setQuery(m_dm.measResults(id, currentMenuId()));
        m_dm.ApplyDisplaylabels(*m_results, QStringLiteral("Results"));
    } catch (const std::exception&) {
        m_results->clear();
    }
}
