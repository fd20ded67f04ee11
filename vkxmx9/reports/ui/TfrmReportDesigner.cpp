/*
 * Edits a copy of a ReportTemplate in a dialog: a combo box picks the page, a two-level tree lists
 * that page's bands and their objects, and a stacked form shows the fields of the tree's current
 * item. Changes in the form go straight back into m_report through applyEdits, which also updates
 * the tree caption and the preview. The add and remove commands change m_report first, then
 * rebuild the tree and preview. m_loading keeps the form's change signals from writing back while
 * the tree is rebuilt or the form is filled. Save passes the serialized template to the save
 * callback; Close only accepts.
 */
#include "TfrmReportDesigner.h"

#include "ReportFunctions.h"
#include "ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using Band = ReportTemplate::Band;
using Object = ReportTemplate::Object;

// Combo index and band kind map through this list in both directions (indexOf in showCurrent,
// value in applyEdits), so the list's order is the order the user sees; a kind not listed here
// shows no choice.
const QList<Band::Kind> BandKinds = {Band::Kind::PageHeader,  Band::Kind::ReportTitle, Band::Kind::Header,
                                     Band::Kind::GroupHeader, Band::Kind::MasterData,  Band::Kind::DetailData,
                                     Band::Kind::Child,       Band::Kind::GroupFooter, Band::Kind::Footer,
                                     Band::Kind::ReportSummary, Band::Kind::PageFooter};
// The object kind combo box maps to object kinds through this list, in the same way BandKinds does
// for bands.
const QList<Object::Kind> ObjectKinds = {Object::Kind::Text, Object::Kind::Line, Object::Kind::Image,
                                         Object::Kind::Chart, Object::Kind::Shape};

// Millimetre spin box with one decimal, from 0 up to max; bands use 280 for their height, objects
// use 400 for X and width and 280 for Y and height.
QDoubleSpinBox* spin(QWidget* parent, double max) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

// The kinds of bands and objects as the user reads them (the template keeps its own names for them).
QString bandCaption(Band::Kind kind) {
    // Each listed kind gets its translated caption; a value outside these cases falls back to the
    // template's own name for the kind.
    switch (kind) {
    case Band::Kind::ReportTitle:
        return TfrmReportDesigner::tr("Berichtstitel");
    case Band::Kind::PageHeader:
        return TfrmReportDesigner::tr("Seitenkopf");
    case Band::Kind::MasterData:
        return TfrmReportDesigner::tr("Hauptdaten");
    case Band::Kind::DetailData:
        return TfrmReportDesigner::tr("Detaildaten");
    case Band::Kind::PageFooter:
        return TfrmReportDesigner::tr("Seitenfuß");
    case Band::Kind::ReportSummary:
        return TfrmReportDesigner::tr("Berichtsende");
    case Band::Kind::Header:
        return TfrmReportDesigner::tr("Kopfbereich");
    case Band::Kind::Footer:
        return TfrmReportDesigner::tr("Fußbereich");
    case Band::Kind::GroupHeader:
        return TfrmReportDesigner::tr("Gruppenkopf");
    case Band::Kind::GroupFooter:
        return TfrmReportDesigner::tr("Gruppenfuß");
    case Band::Kind::Child:
        return TfrmReportDesigner::tr("Unterbereich");
    }
    return ReportTemplate::bandKindName(kind);
}

QString objectKindCaption(Object::Kind kind) {
    switch (kind) {
    case Object::Kind::Text:
        return TfrmReportDesigner::tr("Text");
    case Object::Kind::Image:
        return TfrmReportDesigner::tr("Bild");
    case Object::Kind::Chart:
        return TfrmReportDesigner::tr("Diagramm");
    case Object::Kind::Line:
        return TfrmReportDesigner::tr("Linie");
    case Object::Kind::Shape:
        return TfrmReportDesigner::tr("Form");
    }
    return ReportTemplate::objectKindName(kind);
}

// For example, a MasterData band on dataset "Data" reads "Hauptdaten (Data)"; a band without a
// dataset shows only the caption.
QString bandItemText(const Band& b) {
    return bandCaption(b.kind) + (b.dataset.isEmpty() ? QString() : QStringLiteral(" (") + b.dataset + u')');
}

QString objectCaption(const Object& o) {
    const QString kind = objectKindCaption(o.kind);
    // Text objects show at most their first 40 characters, with line breaks turned into spaces so
    // the tree row stays on one line; other kinds show only their kind.
    return o.kind == Object::Kind::Text ? kind + QStringLiteral(": ") + o.text.left(40).replace(u'\n', u' ')
                                        : kind;
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(const QString& name, ReportTemplate report,
                                       std::optional<ReportData> data, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_data(std::move(data)) {
    setObjectName(QStringLiteral("TfrmReportDesigner"));
    setWindowTitle(tr("Report bearbeiten") + QStringLiteral(" [") + name + u']');
    resizeWithinScreen(*this, QSize(1300, 850));
    // A template with no pages gets one empty page, so page() always has a page to return.
    if (m_report.pages.isEmpty())
        m_report.pages << ReportTemplate::Page{};

    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    auto* pages = new QHBoxLayout;
    PageChoice = new QComboBox(left);
    AddPage = new QPushButton(tr("Seite +"), left);
    RemovePage = new QPushButton(tr("Seite entfernen"), left);
    pages->addWidget(PageChoice, 1);
    pages->addWidget(AddPage);
    pages->addWidget(RemovePage);
    leftLayout->addLayout(pages);
    Tree = new QTreeWidget(left);
    Tree->setHeaderLabels({tr("Bereiche und Objekte")});
    leftLayout->addWidget(Tree, 1);
    auto* buttons = new QHBoxLayout;
    AddBand = new QPushButton(tr("Bereich +"), left);
    AddObject = new QPushButton(tr("Objekt +"), left);
    Remove = new QPushButton(tr("Entfernen"), left);
    buttons->addWidget(AddBand);
    buttons->addWidget(AddObject);
    buttons->addWidget(Remove);
    leftLayout->addLayout(buttons);

    Properties = new QStackedWidget(left);
    // Page order matters: index 0 is the blank page for no selection, 1 is the band form and 2 is
    // the object form, as showCurrent selects them.
    Properties->addWidget(new QWidget(Properties));
    auto* bandPage = new QWidget(Properties);
    auto* bandForm = new QFormLayout(bandPage);
    BandKind = new QComboBox(bandPage);
    for (Band::Kind k : BandKinds)
        BandKind->addItem(bandCaption(k));
    BandDataset = new QComboBox(bandPage);
    // The empty first entry lets a band have no data source; applyEdits then stores an empty
    // dataset.
    BandDataset->addItem(QString());
    BandDataset->addItems(ReportData::datasetNames());
    BandHeight = spin(bandPage, 280);
    bandForm->addRow(tr("Art"), BandKind);
    bandForm->addRow(tr("Datenquelle"), BandDataset);
    bandForm->addRow(tr("Höhe"), BandHeight);
    Properties->addWidget(bandPage);

    auto* objectPage = new QWidget(Properties);
    auto* objectForm = new QFormLayout(objectPage);
    ObjectKind = new QComboBox(objectPage);
    for (Object::Kind k : ObjectKinds)
        ObjectKind->addItem(objectKindCaption(k));
    X = spin(objectPage, 400);
    Y = spin(objectPage, 280);
    W = spin(objectPage, 400);
    H = spin(objectPage, 280);
    FontSize = new QDoubleSpinBox(objectPage);
    FontSize->setRange(4, 72);
    Bold = new QCheckBox(tr("fett"), objectPage);
    Align = new QComboBox(objectPage);
    Align->addItems({tr("links"), tr("zentriert"), tr("rechts")});
    Decimals = new QSpinBox(objectPage);
    // The minimum of -1 is shown as "allgemein" through the special value text.
    Decimals->setRange(-1, 15);
    Decimals->setSpecialValueText(tr("allgemein"));
    Text = new QPlainTextEdit(objectPage);
    FieldPicker = new QComboBox(objectPage);
    // Fields are listed only when measurement data was given, in the form dataset."field";
    // insertField wraps the chosen one in brackets.
    for (const QString& ds : ReportData::datasetNames())
        for (const QString& f : m_data ? m_data->fields(ds) : QStringList())
            FieldPicker->addItem(ds + QStringLiteral(".\"") + f + u'"');
    auto* insertFieldButton = new QPushButton(tr("Feld einfügen"), objectPage);
    FunctionPicker = new QComboBox(objectPage);
    for (const ReportFunctions::Description& d : ReportFunctions::descriptions())
        FunctionPicker->addItem(d.name);
    auto* insertFunctionButton = new QPushButton(tr("Funktion einfügen"), objectPage);
    FunctionHelp = new QLabel(objectPage);
    FunctionHelp->setWordWrap(true);
    objectForm->addRow(tr("Art"), ObjectKind);
    objectForm->addRow(QStringLiteral("X"), X);
    objectForm->addRow(QStringLiteral("Y"), Y);
    objectForm->addRow(tr("Breite"), W);
    objectForm->addRow(tr("Höhe"), H);
    objectForm->addRow(tr("Schriftgröße"), FontSize);
    objectForm->addRow(QString(), Bold);
    objectForm->addRow(tr("Ausrichtung"), Align);
    objectForm->addRow(tr("Nachkommastellen"), Decimals);
    objectForm->addRow(tr("Text"), Text);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(FieldPicker, 1);
    fieldRow->addWidget(insertFieldButton);
    objectForm->addRow(tr("Feld"), fieldRow);
    auto* functionRow = new QHBoxLayout;
    functionRow->addWidget(FunctionPicker, 1);
    functionRow->addWidget(insertFunctionButton);
    objectForm->addRow(tr("Funktion"), functionRow);
    objectForm->addRow(QString(), FunctionHelp);
    Properties->addWidget(objectPage);
    // The object's properties scroll where the screen is lower than they are high.
    auto* propertiesArea = new QScrollArea(left);
    propertiesArea->setWidget(Properties);
    propertiesArea->setWidgetResizable(true);
    propertiesArea->setFrameShape(QFrame::NoFrame);
    leftLayout->addWidget(propertiesArea, 1);

    // The right side of the splitter shows the rendered preview of the current page and takes the
    // extra width (stretch factor 1).
    auto* right = new QScrollArea(split);
    Preview = new QLabel(right);
    Preview->setObjectName(QStringLiteral("Preview"));
    right->setWidget(Preview);
    right->setWidgetResizable(true);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    auto* bottom = new QHBoxLayout;
    SaveButton = new QPushButton(tr("Speichern"), this);
    auto* closeButton = new QPushButton(tr("Schließen"), this);
    bottom->addStretch(1);
    bottom->addWidget(SaveButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    // activated fires only on a user choice, so the setCurrentIndex calls in fillPageChoice and
    // choosePage do not trigger choosePage again.
    connect(PageChoice, &QComboBox::activated, this, &TfrmReportDesigner::choosePage);
    connect(AddPage, &QPushButton::clicked, this, &TfrmReportDesigner::addPage);
    connect(RemovePage, &QPushButton::clicked, this, &TfrmReportDesigner::removePage);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { showCurrent(); });
    connect(AddBand, &QPushButton::clicked, this, &TfrmReportDesigner::addBand);
    connect(AddObject, &QPushButton::clicked, this, &TfrmReportDesigner::addObject);
    connect(Remove, &QPushButton::clicked, this, &TfrmReportDesigner::removeCurrent);
    connect(insertFieldButton, &QPushButton::clicked, this, &TfrmReportDesigner::insertField);
    connect(insertFunctionButton, &QPushButton::clicked, this, &TfrmReportDesigner::insertFunction);
    // value() returns an empty description for an index out of range, so the help label is then
    // just a line break.
    connect(FunctionPicker, &QComboBox::currentIndexChanged, this, [this](int i) {
        const auto& d = ReportFunctions::descriptions().value(i);
        FunctionHelp->setText(d.declaration + u'\n' + d.help.join(u'\n'));
    });
    // The index is set after the connection so that the help label is filled from the start; the
    // index is already 0 after filling, so setting 0 would emit no change.
    FunctionPicker->setCurrentIndex(1);
    // Every editor of both forms writes back through applyEdits; showCurrent sets m_loading so
    // that filling the form does not write back.
    for (QComboBox* c : {BandKind, BandDataset, ObjectKind, Align})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmReportDesigner::applyEdits);
    for (QDoubleSpinBox* s : {BandHeight, X, Y, W, H, FontSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TfrmReportDesigner::applyEdits);
    connect(Decimals, &QSpinBox::valueChanged, this, &TfrmReportDesigner::applyEdits);
    connect(Bold, &QCheckBox::toggled, this, &TfrmReportDesigner::applyEdits);
    connect(Text, &QPlainTextEdit::textChanged, this, &TfrmReportDesigner::applyEdits);
    // With no save callback set the button does nothing; a callback that returns false shows a
    // warning and leaves the dialog open.
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        if (save && !save(m_report.toBlob()))
            QMessageBox::warning(this, windowTitle(), tr("Der Report konnte nicht gespeichert werden."));
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // The initial tree has no selection, so the form starts on the blank page.
    fillPageChoice();
    rebuildTree(-1, -1);
    refreshPreview();
}

// The page being edited; choosePage and removePage keep m_page within the page list.
ReportTemplate::Page& TfrmReportDesigner::page() {
    return m_report.pages[m_page];
}

void TfrmReportDesigner::fillPageChoice() {
    PageChoice->clear();
    for (int i = 0; i < m_report.pages.size(); ++i)
        PageChoice->addItem(tr("Seite %1 von %2").arg(i + 1).arg(m_report.pages.size()));
    PageChoice->setCurrentIndex(m_page);
    // At least one page always remains: removal is disabled with a single page, and removePage
    // checks this too.
    RemovePage->setEnabled(m_report.pages.size() > 1);
}

void TfrmReportDesigner::choosePage(int index) {
    if (index < 0 || index >= m_report.pages.size())
        return;
    m_page = index;
    PageChoice->setCurrentIndex(index);
    // Changing the page clears the tree selection, because band and object indices refer to the
    // page they were taken from.
    rebuildTree(-1, -1);
    refreshPreview();
}

void TfrmReportDesigner::addPage() {
    // The new page copies the current page's settings but not its bands or titleBeforeHeader; it
    // is inserted after the current page and becomes the current one.
    ReportTemplate::Page added = page();
    added.bands.clear();
    added.titleBeforeHeader = false;
    m_report.pages.insert(m_page + 1, added);
    ++m_page;
    fillPageChoice();
    rebuildTree(-1, -1);
    refreshPreview();
}

void TfrmReportDesigner::removePage() {
    if (m_report.pages.size() < 2)
        return;
    m_report.pages.removeAt(m_page);
    // After removing the last of three pages (m_page 2), m_page becomes min(2, 1) = 1; removing
    // page 0 keeps m_page at 0, which is now the former second page.
    m_page = std::min(m_page, int(m_report.pages.size()) - 1);
    fillPageChoice();
    rebuildTree(-1, -1);
    refreshPreview();
}

// Converts the tree item into (band, object) indices into page().bands, which works because
// rebuildTree builds the rows in that order: a top-level item is a band with object -1, and no
// item gives (-1, -1).
std::pair<int, int> TfrmReportDesigner::current() const {
    QTreeWidgetItem* item = Tree->currentItem();
    if (!item)
        return {-1, -1};
    if (QTreeWidgetItem* parent = item->parent())
        return {Tree->indexOfTopLevelItem(parent), parent->indexOfChild(item)};
    return {Tree->indexOfTopLevelItem(item), -1};
}

void TfrmReportDesigner::rebuildTree(int band, int object) {
    // m_loading is set while clearing and filling so that currentItemChanged signals do not make
    // showCurrent read indices from a half-built tree.
    m_loading = true;
    Tree->clear();
    for (const Band& b : page().bands) {
        auto* item = new QTreeWidgetItem(
            Tree, {bandItemText(b)});
        for (const Object& o : b.objects)
            new QTreeWidgetItem(item, {objectCaption(o)});
    }
    Tree->expandAll();
    m_loading = false;
    // Selects the requested object, or its band when the object index is negative or out of range;
    // topLevelItem(-1) is null, so no selection calls showCurrent directly because no change
    // signal comes.
    if (QTreeWidgetItem* top = Tree->topLevelItem(band))
        Tree->setCurrentItem(object >= 0 && top->child(object) ? top->child(object) : top);
    else
        showCurrent();
}

void TfrmReportDesigner::showCurrent() {
    if (m_loading)
        return;
    // Setting each editor's value would emit its change signal; with m_loading set, applyEdits
    // ignores them and does not write a half-filled form into the object.
    m_loading = true;
    const auto [band, object] = current();
    if (band < 0) {
        Properties->setCurrentIndex(0);
    } else if (object < 0) {
        const Band& b = page().bands[band];
        Properties->setCurrentIndex(1);
        BandKind->setCurrentIndex(int(BandKinds.indexOf(b.kind)));
        BandDataset->setCurrentText(b.dataset);
        BandHeight->setValue(b.height);
    } else {
        const Object& o = page().bands[band].objects[object];
        Properties->setCurrentIndex(2);
        ObjectKind->setCurrentIndex(int(ObjectKinds.indexOf(o.kind)));
        X->setValue(o.rect.x());
        Y->setValue(o.rect.y());
        W->setValue(o.rect.width());
        H->setValue(o.rect.height());
        FontSize->setValue(o.fontSize);
        Bold->setChecked(o.bold);
        // Centre shows index 1, right shows 2, and anything else, justified included, shows
        // "links".
        Align->setCurrentIndex(o.align & Qt::AlignHCenter ? 1 : o.align & Qt::AlignRight ? 2 : 0);
        Decimals->setValue(o.decimals);
        Text->setPlainText(o.text);
    }
    m_loading = false;
}

void TfrmReportDesigner::applyEdits() {
    if (m_loading)
        return;
    const auto [band, object] = current();
    if (band < 0)
        return;
    Band& b = page().bands[band];
    if (object < 0) {
        b.kind = BandKinds.value(BandKind->currentIndex());
        b.dataset = BandDataset->currentText();
        b.height = BandHeight->value();
        Tree->currentItem()->setText(0, bandItemText(b));
    } else {
        Object& o = b.objects[object];
        o.kind = ObjectKinds.value(ObjectKind->currentIndex());
        o.rect = QRectF(X->value(), Y->value(), W->value(), H->value());
        o.fontSize = FontSize->value();
        o.bold = Bold->isChecked();
        // Keeps justify when the combo says "links" and the object was justified, and keeps the
        // vertical bits: AlignJustify|AlignTop with index 0 stays unchanged, while index 1 gives
        // AlignHCenter|AlignTop.
        const Qt::Alignment horizontal = Align->currentIndex() == 1   ? Qt::AlignHCenter
                                         : Align->currentIndex() == 2 ? Qt::AlignRight
                                         : (o.align & Qt::AlignJustify) ? Qt::AlignJustify
                                                                        : Qt::AlignLeft;
        o.align = horizontal | (o.align & Qt::AlignVertical_Mask);
        o.decimals = Decimals->value();
        o.text = Text->toPlainText();
        // An image object without an image gets "companyLogo", and a chart object without series
        // gets one default series.
        if (o.kind == Object::Kind::Image && o.image.isEmpty())
            o.image = QStringLiteral("companyLogo");
        if (o.kind == Object::Kind::Chart && o.chart.series.isEmpty())
            o.chart.series = {ChartSeriesSpec{}};
        Tree->currentItem()->setText(0, objectCaption(o));
    }
    refreshPreview();
}

void TfrmReportDesigner::addBand() {
    const int at = current().first + 1;
    // Inserts after the selected band, or after the band of the selected object, since first is
    // the band index; with nothing selected at is 0 and the band is appended. For example, band 2
    // selected gives index 3.
    const int index = at > 0 ? at : int(page().bands.size());
    page().bands.insert(index, Band::of(Band::Kind::MasterData, QStringLiteral("Data"), 20));
    rebuildTree(index, -1);
    refreshPreview();
}

void TfrmReportDesigner::addObject() {
    int band = current().first;
    // With nothing selected, a band is appended first; rebuildTree selects it, so current() then
    // returns it.
    if (band < 0) {
        addBand();
        band = current().first;
    }
    Object o;
    // The new 60 × 6 mm object sits at the band's origin and is selected after the rebuild.
    o.rect = QRectF(0, 0, 60, 6);
    o.text = tr("Text");
    page().bands[band].objects << o;
    rebuildTree(band, int(page().bands[band].objects.size()) - 1);
    refreshPreview();
}

void TfrmReportDesigner::removeCurrent() {
    const auto [band, object] = current();
    if (band < 0)
        return;
    if (object < 0)
        page().bands.removeAt(band);
    else
        page().bands[band].objects.removeAt(object);
    // Selects the previous entry: after removing band 0 the index is -1, so nothing is selected;
    // after removing object 0 of band 1, rebuildTree(1, -1) selects band 1.
    rebuildTree(object < 0 ? band - 1 : band, object - 1);
    refreshPreview();
}

void TfrmReportDesigner::insertField() {
    if (FieldPicker->currentIndex() >= 0)
        Text->insertPlainText(u'[' + FieldPicker->currentText() + u']');
}

void TfrmReportDesigner::insertFunction() {
    if (FunctionPicker->currentIndex() >= 0)
        Text->insertPlainText(u'[' + FunctionPicker->currentText() + QStringLiteral("()]"));
}

void TfrmReportDesigner::refreshPreview() {
    // Without measurement data nothing is rendered, and the label shows a note instead.
    if (!m_data) {
        Preview->setText(tr("Keine Messung gewählt: keine Vorschau."));
        return;
    }
    const ReportRenderer renderer(m_report, *m_data);
    // Renders at 72 dpi the first output page that comes from template page m_page; a negative
    // result from firstPageOf falls back to output page 0.
    Preview->setPixmap(QPixmap::fromImage(renderer.pageImage(std::max(0, renderer.firstPageOf(m_page)), 72)));
}
