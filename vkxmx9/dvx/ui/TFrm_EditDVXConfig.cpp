/*
 * Builds a scrollable editor for the configuration entries of one option and writes each change
 * through to the device. SetOptionId copies the configuration's entries into FConfigList and adds
 * one row per entry of that option, picking the control by the entry's dynamic type. Each control
 * carries its entry's key in its object name after a type prefix ("ED", "CB", "COB", "ME", "DTP"),
 * and keyOf turns the name back into that key. Line edits, date pickers and plain text edits
 * commit when they lose the focus. Check boxes and combo boxes commit at once. A change the
 * configuration accepts refreshes the local copy and saves the configuration; a rejected one shows
 * a message and restores the control from the copy. Every label text is registered with m_texts
 * and formed again on each language change.
 */
#include "TFrm_EditDVXConfig.h"

#include "DvxSharedRoutines.h"
#include "LanguageTexts.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_ENUM_Trans.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A unit name of "none" shows as no unit; any other unit name shows as it stands.
QString unitText(const TVKX_DVX_ConfigEntry& entry) {
    return entry.UnitName == QLatin1String("none") ? QString() : entry.UnitName;
}

// A Single as the edit shows it: two decimals, no thousands separators.
QString singleText(float value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(value), 'f', 2);
}

// A number in the labels: two decimals with thousands separators.
QString numberText(float value) {
    // For example, 1234.5 shows as "1,234.50" in an English locale.
    return QLocale().toString(double(value), 'f', 2);
}

QDateTime utc(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

// Rows go into gbEntries, which sits in a white panel inside a scroll area; the stretch below the
// group box keeps the rows at the top. The constructor adds no rows; SetOptionId does that.
TFrm_EditDVXConfig::TFrm_EditDVXConfig(TFrmDVX_Datenmodul& dm, const QString& optionName, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, optionName, true, parent), gbEntries(new QGroupBox(optionName)) {
    auto* paConfig = new QWidget;
    paConfig->setAutoFillBackground(true);
    paConfig->setStyleSheet(QStringLiteral("background: white"));
    auto* column = new QVBoxLayout(paConfig);
    // The group box needs its layout before newRow adds rows through gbEntries->layout().
    new QVBoxLayout(gbEntries);
    column->addWidget(gbEntries);
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(paConfig);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 41, 0, 0);
    layout->addWidget(scroll);
}

TFrm_EditDVXConfig::~TFrm_EditDVXConfig() {
    // Controls that lose the focus while they go must not reach the entries, which go first.
    for (QWidget* control : std::as_const(m_watched))
        control->removeEventFilter(this);
}

void TFrm_EditDVXConfig::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

// For example, "ED17" with prefix "ED" gives key 17; a name whose rest is not a number gives 0.
quint32 TFrm_EditDVXConfig::keyOf(const QWidget* control, const char* prefix) {
    return control->objectName().mid(int(std::strlen(prefix))).toUInt();
}

// FConfigList keeps the entries of every option, so lookups by key work for any entry, but only
// entries whose OptionId matches get a row. Rows follow the iteration order of FConfigList.
void TFrm_EditDVXConfig::SetOptionId(quint32 value) {
    FOptionId = value;
    FConfigList = m_dm.VKX_DVX_Config->GetConfigKeys();
    for (const auto& [key, entry] : FConfigList) {
        if (entry->OptionId != value)
            continue;
        // The title comes from the first matching entry's option name and is set again in each
        // language; an empty display text leaves the caption given to the constructor.
        if (FOptionTextId.isEmpty()) {
            FOptionTextId = entry->OptionName;
            m_texts.add([this] {
                if (const QString title = optionTitle(); !title.isEmpty())
                    gbEntries->setTitle(title);
            });
        }
        // An entry of none of these types gets no row.
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Bool*>(entry.get()))
            AddBoolRow(*e);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Cardinal*>(entry.get()))
            AddNumberRow(*e, false);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Int*>(entry.get()))
            AddNumberRow(*e, true);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(entry.get()))
            AddSingleRow(*e);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_String*>(entry.get()))
            AddStringRow(*e);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Timestamp*>(entry.get()))
            AddTimestampRow(*e);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Enum*>(entry.get()))
            AddEnumRow(*e);
    }
}

// Each row is its own widget named "Row<key>". The caller appends its controls to the returned
// layout, after the 220-wide right-aligned name label.
QHBoxLayout* TFrm_EditDVXConfig::newRow(const TVKX_DVX_ConfigEntry& entry) {
    auto* row = new QWidget(gbEntries);
    row->setObjectName(QStringLiteral("Row%1").arg(entry.Key));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    gbEntries->layout()->addWidget(row);
    // An entry name without a display text shows as it stands.
    addLabel(
        layout,
        [this, name = entry.Name] {
            const QString text = m_dm.ConfigText(name);
            return (text.isEmpty() ? name : text) + QStringLiteral(": ");
        },
        220)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return layout;
}

// A fixed text is wrapped in a function so that it is registered the same way as texts that change
// with the language.
QLabel* TFrm_EditDVXConfig::addLabel(QHBoxLayout* row, const QString& text, int width) {
    return addLabel(
        row, [text] { return text; }, width);
}

// A width of 0 or less leaves the label's width free.
QLabel* TFrm_EditDVXConfig::addLabel(QHBoxLayout* row, const std::function<QString()>& text, int width) {
    auto* label = new QLabel;
    // Set now and again in each new language (defaults, limits and names are formed in the language shown).
    const QPointer<QLabel> shown(label);
    // The guarded pointer lets the registered function skip a label that has already been
    // destroyed.
    m_texts.add([shown, text] {
        if (shown)
            shown->setText(text());
    });
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    if (width > 0)
        label->setFixedWidth(width);
    row->addWidget(label);
    return label;
}

// m_watched lets eventFilter ignore other widgets and lets the destructor remove every filter it
// installed.
void TFrm_EditDVXConfig::watchExit(QWidget* control) {
    control->installEventFilter(this);
    m_watched << control;
}

// The check box commits on each click rather than on losing the focus. The disabled second box
// only shows the default, and the empty 70-wide label stands in the unit column of the number
// rows.
void TFrm_EditDVXConfig::AddBoolRow(const TVKX_DVX_ConfigEntry_Bool& entry) {
    QHBoxLayout* row = newRow(entry);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("CB%1").arg(entry.Key));
    box->setChecked(entry.Value);
    row->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this, box] { CheckBoxClick(box); });
    addLabel(row, QString(), 70);
    addLabel(
        row, [] { return tr("Standard: "); }, 0);
    auto* standard = new QCheckBox;
    standard->setChecked(entry.DefaultValue);
    standard->setEnabled(false);
    row->addWidget(standard);
    row->addStretch(1);
}

// Serves Cardinal and Int entries alike. Because the validator also accepts empty text or a lone
// minus, toUInt or toInt in ControlExit rejects those with a message.
template <typename Entry> void TFrm_EditDVXConfig::AddNumberRow(const Entry& entry, bool isSigned) {
    QHBoxLayout* row = newRow(entry);
    auto* edit = new QLineEdit(QString::number(entry.Value));
    edit->setObjectName(QStringLiteral("ED%1").arg(entry.Key));
    edit->setFixedWidth(250);
    // Digits only, with a leading minus where the entry is signed.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(isSigned ? QStringLiteral("-?\\d*") : QStringLiteral("\\d*")), edit));
    row->addWidget(edit);
    watchExit(edit);
    const QString unit = unitText(entry);
    addLabel(row, unit, 70);
    // Captured by value, because taken replaces the entry that this reference points to.
    const auto standard = entry.DefaultValue, min = entry.Min, max = entry.Max;
    addLabel(
        row, [=] { return tr("Standard: %1 %2").arg(standard).arg(unit); }, 150);
    addLabel(
        row, [=] { return tr("Min: %1 %2").arg(min).arg(unit); }, 130);
    addLabel(
        row, [=] { return tr("Max: %1 %2").arg(max).arg(unit); }, 130);
    row->addStretch(1);
}

// showValue fills the edit and records its "shown" text, which ControlExit compares with the text
// when the edit is left.
void TFrm_EditDVXConfig::AddSingleRow(const TVKX_DVX_ConfigEntry_Single& entry) {
    QHBoxLayout* row = newRow(entry);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("ED%1").arg(entry.Key));
    edit->setFixedWidth(250);
    row->addWidget(edit);
    showValue(edit, entry);
    watchExit(edit);
    const QString unit = unitText(entry);
    addLabel(row, unit, 70);
    const float standard = entry.DefaultValue, min = entry.Min, max = entry.Max;
    addLabel(
        row, [=] { return tr("Standard: %1 %2").arg(numberText(standard), unit); }, 150);
    addLabel(
        row, [=] { return tr("Min: %1 %2").arg(numberText(min), unit); }, 130);
    addLabel(
        row, [=] { return tr("Max: %1 %2").arg(numberText(max), unit); }, 130);
    row->addStretch(1);
}

// The picker works in UTC, so ControlExit writes back whole seconds since the epoch, the same
// scale utc reads the value in.
void TFrm_EditDVXConfig::AddTimestampRow(const TVKX_DVX_ConfigEntry_Timestamp& entry) {
    QHBoxLayout* row = newRow(entry);
    auto* picker = new QDateTimeEdit;
    picker->setObjectName(QStringLiteral("DTP%1").arg(entry.Key));
    picker->setTimeSpec(Qt::UTC);
    picker->setCalendarPopup(true);
    picker->setFixedWidth(250);
    picker->setDateTime(utc(qint64(entry.Value)));
    row->addWidget(picker);
    watchExit(picker);
    addLabel(row, QString(), 70);
    const qint64 standard = qint64(entry.DefaultValue);
    addLabel(
        row,
        [standard] {
            return tr("Standard: %1").arg(DateTimeToStr(QDateTime::fromMSecsSinceEpoch(standard, Qt::UTC)));
        },
        150);
    row->addStretch(1);
}

// Line breaks are turned into LF for the edit; ControlExit saves toPlainText trimmed, which keeps
// the LF line ends.
void TFrm_EditDVXConfig::AddStringRow(const TVKX_DVX_ConfigEntry_String& entry) {
    QHBoxLayout* row = newRow(entry);
    auto* text = new QPlainTextEdit(QString(entry.Value).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    text->setObjectName(QStringLiteral("ME%1").arg(entry.Key));
    text->setFixedSize(250, 120);
    row->addWidget(text);
    watchExit(text);
    addLabel(
        row, [] { return tr("Standard: "); }, 0);
    auto* standard =
        new QPlainTextEdit(QString(entry.DefaultValue).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    standard->setReadOnly(true);
    standard->setFixedSize(250, 120);
    row->addWidget(standard);
    row->addStretch(1);
    // The fixed row height of 140 fits the two 120-high text edits.
    row->parentWidget()->setFixedHeight(140);
}

// Items come from TVKX_DVX_ENUM_Trans by the enum's name, with the ordinal as item data. If the
// value matches no ordinal, findData gives -1 and nothing is selected.
void TFrm_EditDVXConfig::AddEnumRow(const TVKX_DVX_ConfigEntry_Enum& entry) {
    QHBoxLayout* row = newRow(entry);
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("COB%1").arg(entry.Key));
    box->setFixedWidth(250);
    const QString enumName = entry.EnumName;
    const auto items = TVKX_DVX_ENUM_Trans::GetEnumValueListByName(100, enumName, LanguageTexts());
    if (items)
        for (const EnumListItem& item : *items)
            box->addItem(item.text, item.ordinal);
    box->setCurrentIndex(box->findData(int(entry.Value)));
    row->addWidget(box);
    // Connected only after the first selection, so filling the box does not write to the
    // configuration.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ComboBoxChange(box); });
    // The items' names follow a change of language; the choice stays.
    const QPointer<QComboBox> shown(box);
    // Items are matched by ordinal, not by position, so a list in another order still names each
    // item correctly.
    m_texts.add([shown, enumName] {
        const auto again = TVKX_DVX_ENUM_Trans::GetEnumValueListByName(100, enumName, LanguageTexts());
        for (int i = 0; shown && again && i < shown->count(); ++i)
            for (const EnumListItem& item : *again)
                if (item.ordinal == shown->itemData(i).toInt())
                    shown->setItemText(i, item.text);
    });
    addLabel(row, QString(), 70);
    // The default label is added only when the enum list was found.
    if (items)
        addLabel(
            row,
            [enumName, standard = int(entry.DefaultValue)] {
                QString name;
                if (const auto list =
                        TVKX_DVX_ENUM_Trans::GetEnumValueListByName(100, enumName, LanguageTexts()))
                    for (const EnumListItem& item : *list)
                        if (item.ordinal == standard)
                            name = item.text;
                return tr("Standard: ") + name;
            },
            0);
    row->addStretch(1);
}

void TFrm_EditDVXConfig::changeEvent(QEvent* event) {
    // The base class is called first; only a language change forms the registered texts again.
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_texts.retranslate();
}

QString TFrm_EditDVXConfig::optionTitle() const {
    return FOptionTextId.isEmpty() ? QString() : m_dm.ConfigDisplayText(FOptionTextId);
}

// Only FocusOut on watched controls is handled, and every event is still passed on to the base
// class.
bool TFrm_EditDVXConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && m_watched.contains(control))
            ControlExit(control);
    }
    return TVKX_DVXBaseFrame::eventFilter(watched, event);
}

// Puts the entry's value into the control, choosing by the pair of control type and entry type; a
// pair that does not fit leaves the control as it is.
void TFrm_EditDVXConfig::showValue(QWidget* control, const TVKX_DVX_ConfigEntry& entry) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QString text;
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Cardinal*>(&entry))
            text = QString::number(e->Value);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Int*>(&entry))
            text = QString::number(e->Value);
        else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(&entry))
            text = singleText(e->Value);
        edit->setText(text);
        // What the edit showed: leaving it with this text changes nothing.
        edit->setProperty("shown", text);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Bool*>(&entry))
            box->setChecked(e->Value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Enum*>(&entry)) {
            // Blocking signals stops the restored index from firing ComboBoxChange, which would
            // write the value again.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(combo->findData(int(e->Value)));
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_String*>(&entry))
            text->setPlainText(QString(e->Value).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    } else if (auto* picker = qobject_cast<QDateTimeEdit*>(control)) {
        if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Timestamp*>(&entry))
            picker->setDateTime(utc(qint64(e->Value)));
    }
}

// Only line edits named "ED…" are parsed here; a key missing from FConfigList is ignored. Cardinal
// and Int text is parsed with toUInt and toInt, Single text with the current locale, matching how
// singleText showed it.
void TFrm_EditDVXConfig::ControlExit(QWidget* control) {
    TVKX_DVX_Config_Wrapper& config = *m_dm.VKX_DVX_Config;
    const QString name = control->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && name.startsWith(QLatin1String("ED"))) {
        const quint32 key = keyOf(control, "ED");
        const auto it = FConfigList.find(key);
        if (it == FConfigList.end())
            return;
        const TVKX_DVX_ConfigEntry& entry = *it->second;
        const QString text = edit->text();
        // For example, a stored 0.1234 shows as "0.12"; without this check, leaving the edit would
        // store 0.12.
        if (dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(&entry) &&
            text == edit->property("shown").toString()) {
            // Unchanged: the value stays as it is, not rounded to what the edit shows.
            SaveConfigToDevice();
            return;
        }
        bool ok = false;
        bool set = false;
        if (dynamic_cast<const TVKX_DVX_ConfigEntry_Cardinal*>(&entry)) {
            const uint value = text.toUInt(&ok);
            set = ok && config.SetConfigKeyCardinal(key, value);
        } else if (dynamic_cast<const TVKX_DVX_ConfigEntry_Int*>(&entry)) {
            const int value = text.toInt(&ok);
            set = ok && config.SetConfigKeyInt(key, value);
        } else {
            const float value = QLocale().toFloat(text, &ok);
            set = ok && config.SetConfigKeySingle(key, value);
        }
        // A parse failure shows a message and puts back the stored value. A value the setter
        // refuses goes to refused, which names the limits; an accepted one goes to taken.
        if (!ok) {
            showMessage(dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(&entry)
                            ? tr("'%1' ist kein gültiger Gleitkommawert.").arg(text)
                            : tr("'%1' ist kein gültiger Integerwert.").arg(text));
            showValue(control, entry);
        } else if (!set) {
            refused(control, entry);
        } else {
            taken(key);
        }
    } else if (auto* picker = qobject_cast<QDateTimeEdit*>(control)) {
        // Date picker and plain text edit share the lookup and the outcome handling in apply.
        apply(control, "DTP", [&](quint32 key) {
            return config.SetConfigKeyTimeStamp(key, std::uint64_t(picker->dateTime().toSecsSinceEpoch()));
        });
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        apply(control, "ME",
              [&](quint32 key) { return config.SetConfigKeyString(key, box->toPlainText().trimmed()); });
    }
}

// The setter runs once for a key found in FConfigList; true goes to taken, false to refused with
// that key's entry.
void TFrm_EditDVXConfig::apply(QWidget* control, const char* prefix,
                               const std::function<bool(quint32)>& set) {
    const quint32 key = keyOf(control, prefix);
    const auto it = FConfigList.find(key);
    if (it == FConfigList.end())
        return;
    if (set(key))
        taken(key);
    else
        refused(control, *it->second);
}

// QCheckBox::clicked fires only on user clicks, not on setChecked, so showValue restoring the box
// does not call this again.
void TFrm_EditDVXConfig::CheckBoxClick(QWidget* control) {
    apply(control, "CB", [&](quint32 key) {
        return m_dm.VKX_DVX_Config->SetConfigKeyBool(key, qobject_cast<QCheckBox*>(control)->isChecked());
    });
}

void TFrm_EditDVXConfig::ComboBoxChange(QWidget* control) {
    auto* box = qobject_cast<QComboBox*>(control);
    // An index of -1 means no item is selected, so nothing is written.
    if (box->currentIndex() >= 0)
        apply(control, "COB", [&](quint32 key) {
            return m_dm.VKX_DVX_Config->SetConfigKeyEnum(key, box->currentData().toUInt());
        });
}

// Reads the stored entry back from the configuration, enum entries through GetConfigKeyEnum, and
// keeps the option name the old copy had. Only a line edit is shown again, so its "shown" text
// matches the new value. The configuration is saved even when the read-back fails.
void TFrm_EditDVXConfig::taken(quint32 key) {
    // The entry's copy follows the configuration.
    TVKX_DVX_Config_Wrapper& config = *m_dm.VKX_DVX_Config;
    // Callers found this key before, so the slot already holds an entry.
    auto& slot = FConfigList[key];
    std::unique_ptr<TVKX_DVX_ConfigEntry> fresh;
    if (dynamic_cast<TVKX_DVX_ConfigEntry_Enum*>(slot.get()))
        fresh = config.GetConfigKeyEnum(key);
    else
        fresh = config.GetConfigByKey(key);
    if (fresh) {
        fresh->OptionName = slot->OptionName;
        slot = std::move(fresh);
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("ED%1").arg(key)))
            showValue(edit, *slot);
    }
    SaveConfigToDevice();
}

// Number and string entries name their allowed range in the message; any other type gets the plain
// message. The control then shows the copy's value, which is the last one accepted.
void TFrm_EditDVXConfig::refused(QWidget* control, const TVKX_DVX_ConfigEntry& entry) {
    QString text = tr("Der Wert ist nicht zulässig!");
    if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Cardinal*>(&entry))
        text = tr("Der Wert ist nicht zulässig! Erlaubt: %1 bis %2").arg(e->Min).arg(e->Max);
    else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Int*>(&entry))
        text = tr("Der Wert ist nicht zulässig! Erlaubt: %1 bis %2").arg(e->Min).arg(e->Max);
    else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(&entry))
        text =
            tr("Der Wert ist nicht zulässig! Erlaubt: %1 bis %2").arg(numberText(e->Min), numberText(e->Max));
    else if (const auto* e = dynamic_cast<const TVKX_DVX_ConfigEntry_String*>(&entry))
        text = tr("Der Text ist nicht zulässig! Erlaubt: %1 bis %2 Zeichen").arg(e->Min).arg(e->Max);
    showMessage(text);
    showValue(control, entry);
}

// A failed save is only reported; the local copy and the controls keep the new value.
void TFrm_EditDVXConfig::SaveConfigToDevice() {
    if (!m_dm.SaveConfig())
        showMessage(tr("Konfiguration konnte nicht gespeichert werden!"));
}
