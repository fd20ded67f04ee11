#include "TfrmAuswahlPanel.h"

#include <DataGrid.h>
#include <FieldEditors.h>
#include <TFrame_Adressen.h>
#include <TableFieldSource.h>
#include <TfrmDatenModul.h>
#include <UserColumns.h>
#include <UserForm.h>
#include <WindowUi.h>

#include <QDataWidgetMapper>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TfrmAuswahlPanel::TfrmAuswahlPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAuswahlPanel"));
    setWindowTitle(tr("Auswahl"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    new QVBoxLayout(Panel2);
    Panel2->layout()->setContentsMargins(0, 0, 0, 0);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel2, 1);
    layout->addWidget(Buttons);
    // A size that leaves room on a small screen; the frame's list scrolls.
    QSize size(900, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
}

void TfrmAuswahlPanel::hostAddressFrame(TfrmDatenModul& dm, TFrame_Adressen* frame, bool userEditors) {
    m_frame = frame;
    try {
        frame->setParent(Panel2);
        Panel2->layout()->addWidget(frame);
        frame->loadGridLayout();
    } catch (const std::exception&) {
        // a broken layout file leaves the frame's default columns
    }
    // A double-click on an address picks it, as OK would.
    connect(frame->DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Buttons->button(QDialogButtonBox::Ok)->click();
    });
    if (!userEditors)
        return;
    try {
        // Editors of the user-defined address fields, following the frame's current address.
        auto* fields = new TableFieldSource(dm, QStringLiteral("Addresses"), frame);
        fields->AdressenAfterOpen();
        QDataWidgetMapper* mapper = newFieldMapper(frame);
        mapper->setModel(frame->Adressen);
        QWidget* container = frame->ScrollBox1->widget();
        const TVkxDeviceType* type = dm.Geraet ? dm.Geraet->AktGeraeteTyp : nullptr;
        CreateUserForm(container, *fields, mapper, type ? type->Name_internal() : QString(),
                       UserColumns(dm).dropListTexts());
        connect(frame->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, mapper,
                [frame, mapper](const QModelIndex&, const QModelIndex&) {
                    mapper->submit(); // into the address it was typed for
                    mapper->setCurrentIndex(frame->DBGrid1->currentSourceRow());
                });
        mapper->setCurrentIndex(frame->DBGrid1->currentSourceRow());
    } catch (const std::exception&) {
        // the picker opens without the user-defined editors
    }
}

void TfrmAuswahlPanel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Wide enough for the address frame's whole row of navigator buttons, as far as the screen has room.
    if (!m_frame)
        return;
    auto* row = m_frame->findChild<QScrollArea*>(QStringLiteral("NavigatorScroll"));
    if (!row)
        return;
    m_frame->Panel1->ensurePolished();
    const int missing = m_frame->Panel1->sizeHint().width() - row->viewport()->width();
    if (missing <= 0)
        return;
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int wanted = std::min(width() + missing, int(area.width() * 0.9));
    if (wanted <= width())
        return;
    resize(wanted, height());
    // Kept on the screen as it grows to the right.
    const int beyond = frameGeometry().right() - area.right();
    if (beyond > 0)
        move(std::max(area.left(), x() - beyond), y());
}

void TfrmAuswahlPanel::done(int result) {
    // A pending change of the address is written when the picker closes.
    if (m_frame)
        m_frame->post();
    if (result == QDialog::Accepted && (!m_frame || m_frame->currentAddressId() == 0)) {
        const QString text = TFrame_Adressen::noAddressText();
        if (ShowMessage)
            ShowMessage(text);
        else
            QtWindowUi::instance().showMessage(text);
        return;
    }
    QDialog::done(result);
}
