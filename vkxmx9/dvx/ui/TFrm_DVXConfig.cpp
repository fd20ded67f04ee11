/*
 * Shows the connected device's name and serial in an editable row, with option bars built from the
 * "users" configuration below it. InitFrame runs LoadOptions, which reads the device row from the
 * Devices table, keeps its serial in m_serial and builds the bars. A bar's click passes through
 * OptionButtonClick, which stores the option's id and name before re-emitting ConfigButtonClick
 * with the frame as sender. buSetClick writes the edited name back under m_serial.
 */
#include "TFrm_DVXConfig.h"

#include "TFrmDVX_Datenmodul.h"
#include "TVKX_OptionEntry_Panel.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The bars' edit icon, drawn: a pencil.
QIcon editIcon() {
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x15, 0x65, 0xc0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 21), QPointF(21, 7));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.drawLine(QPointF(4, 24), QPointF(8, 23));
    return QIcon(pixmap);
}

} // namespace

TFrm_DVXConfig::TFrm_DVXConfig(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), true, parent), ScrollBox1(new QScrollArea(this)),
      GroupBox1(new QGroupBox), DBEdit1(new QLineEdit), buSet(new QPushButton), name(new QLabel),
      gbMenuEntry(new QGroupBox) {
    // Captions are registered by their source text, so m_texts.retranslate in changeEvent can set
    // them again in a new language.
    m_texts.add(GroupBox1, &QGroupBox::setTitle, QT_TR_NOOP("Name"));
    m_texts.add(buSet, &QPushButton::setText, QT_TR_NOOP("Übernehmen"));
    m_texts.add(gbMenuEntry, &QGroupBox::setTitle, QT_TR_NOOP("Menüeinträge"));
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    content->setStyleSheet(QStringLiteral("background: white"));
    auto* column = new QVBoxLayout(content);
    auto* nameRow = new QHBoxLayout(GroupBox1);
    auto* nameCaption = new QLabel;
    m_texts.add(nameCaption, &QLabel::setText, QT_TR_NOOP("Gerätename: "));
    nameRow->addWidget(nameCaption);
    nameRow->addWidget(DBEdit1);
    nameRow->addWidget(buSet);
    auto* serialCaption = new QLabel;
    m_texts.add(serialCaption, &QLabel::setText, QT_TR_NOOP("Seriennummer: "));
    nameRow->addWidget(serialCaption);
    nameRow->addWidget(name, 1);
    column->addWidget(GroupBox1);
    // Not kept in a variable: optionBars and LoadOptions reach it through gbMenuEntry->layout().
    new QVBoxLayout(gbMenuEntry);
    column->addWidget(gbMenuEntry);
    column->addStretch(1);
    ScrollBox1->setWidget(content);
    ScrollBox1->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 41, 0, 0);
    layout->addWidget(ScrollBox1);
    connect(buSet, &QPushButton::clicked, this, &TFrm_DVXConfig::buSetClick);
}

void TFrm_DVXConfig::EnableControls(bool enable) {
    TVKX_DVXBaseFrame::EnableControls(enable);
    ScrollBox1->setVisible(enable);
}

void TFrm_DVXConfig::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    LoadOptions();
}

// Keeps only layout items whose widget is a bar, so lbNoOptions and items without a widget are
// skipped; the order is the one LoadOptions added them in.
QList<TVKX_OptionEntry_Panel*> TFrm_DVXConfig::optionBars() const {
    QList<TVKX_OptionEntry_Panel*> bars;
    for (int i = 0; i < gbMenuEntry->layout()->count(); ++i)
        if (auto* bar = qobject_cast<TVKX_OptionEntry_Panel*>(gbMenuEntry->layout()->itemAt(i)->widget()))
            bars << bar;
    return bars;
}

void TFrm_DVXConfig::LoadOptions() {
    // The connected device's row.
    if (TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom(); c && c->ConnectedWithDevice()) {
        m_serial = c->GetDVXSeriealNo();
        QSqlQuery q(m_dm.connection());
        q.prepare(QStringLiteral("SELECT Name, Serial FROM Devices WHERE Serial = ?"));
        q.addBindValue(m_serial);
        // Without a matching row the edit and the label keep their previous text.
        if (q.exec() && q.next()) {
            DBEdit1->setText(q.value(0).toString());
            name->setText(q.value(1).toString());
        }
    }

    // One bar per option text id that has entries for the users, in ascending order of the ids without
    // regard to case; an option without a known text is shown by its text id.
    QMap<QString, TVKX_OptionEntry_Panel*> bars;
    const QIcon icon = editIcon();
    // If the configuration cannot be opened no bar is made and the error label below takes their
    // place.
    if (m_dm.OpenConfig(QStringLiteral("users"))) {
        for (const auto& [key, entry] : m_dm.VKX_DVX_Config->GetConfigKeys()) {
            // The map is keyed by the lower-cased name, so names differing only in case share one
            // bar, the first met; the map iterates in ascending key order. Options Beta, alpha and
            // ALPHA give two bars, alpha then Beta.
            const QString id = entry->OptionName.toLower();
            if (bars.contains(id))
                continue;
            const QString text = m_dm.ConfigDisplayText(entry->OptionName);
            if (text.isEmpty())
                continue;
            auto* bar = new TVKX_OptionEntry_Panel(gbMenuEntry, icon);
            // Named in each new language as well.
            const QPointer<TVKX_OptionEntry_Panel> shown(bar);
            m_texts.add([this, shown, textId = entry->OptionName] {
                if (shown)
                    shown->SetOptionName(m_dm.ConfigDisplayText(textId));
            });
            bar->optionID = entry->OptionId;
            connect(bar, &TVKX_OptionEntry_Panel::ConfigButtonClick, this,
                    &TFrm_DVXConfig::OptionButtonClick);
            bars.insert(id, bar);
        }
    }
    // The error label also shows when every option had an empty display text.
    if (bars.isEmpty()) {
        lbNoOptions = new QLabel(gbMenuEntry);
        m_texts.add(lbNoOptions, &QLabel::setText,
                    QT_TR_NOOP("Die Einstellungen konnten nicht geladen werden. Bitte wenden Sie sich "
                               "an unser Support-Team!"));
        QFont font = lbNoOptions->font();
        font.setPointSize(14);
        font.setBold(true);
        lbNoOptions->setFont(font);
        lbNoOptions->setStyleSheet(QStringLiteral("color: red"));
        lbNoOptions->setWordWrap(true);
        gbMenuEntry->layout()->addWidget(lbNoOptions);
    } else {
        // std::as_const keeps the range-for from detaching the map.
        for (TVKX_OptionEntry_Panel* bar : std::as_const(bars))
            gbMenuEntry->layout()->addWidget(bar);
    }
    EnableControls(true);
}

void TFrm_DVXConfig::buSetClick() {
    // m_serial is only set by LoadOptions for a connected device; while it is empty no row is
    // updated.
    if (m_serial.isEmpty())
        return;
    QSqlQuery q(m_dm.connection());
    q.prepare(QStringLiteral("UPDATE Devices SET Name = ? WHERE Serial = ?"));
    q.addBindValue(DBEdit1->text());
    q.addBindValue(m_serial);
    q.exec();
}

void TFrm_DVXConfig::OptionButtonClick(QObject*, quint32 optionID, const QString& optionName) {
    // Stored before the signal, so a directly connected receiver already finds them; the bar's own
    // sender argument is dropped.
    ActiveOptionID = optionID;
    ActiveOptionName = optionName;
    emit ConfigButtonClick(this);
}

void TFrm_DVXConfig::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_texts.retranslate();
}
