/*
 * A settings dialog that edits the current device type's read-out keys in the ini file named by
 * the data module. FormCreate runs once from the constructor. It loads the values for the device
 * key, shows only the controls whose keys exist for that device and sizes the dialog to match. It
 * then fills the port list from the injected listPorts function, or else from the dialog's own
 * TIrPort. BitBtn1Click writes all three values back under the same key and closes with accept.
 * The destructor closes the port if it is open.
 */
#include "Tfrm_Settings.h"

#include "ReadoutSettings.h"

#include <IniFile.h>
#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_Settings::Tfrm_Settings(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui, std::function<QStringList()> listPorts)
    : QDialog(parent), m_dm(dm), m_ui(ui ? *ui : ReadoutUi::standard()), m_host(m_ui), IrPort1(m_host),
      m_listPorts(std::move(listPorts)) {
    setObjectName(QStringLiteral("frm_Settings"));
    Label1 = new QLabel(tr("Schnittstelle:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    CheckBox1 = new QCheckBox(tr("Abfrage:") + QStringLiteral(" \"") + tr("Gerätespeicher löschen nach Auslesen?") +
                                  QLatin1Char('"'),
                              this);
    Lb_ppmAlarmThresholdGgglEarth = new QLabel(tr("Alarmschwelle Google Earth export / ppm:"), this);
    Ed_ppmAlarmThresholdGgglEarth = new QLineEdit(this);
    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setDefault(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(ComboBox1, 0, 1);
    layout->addWidget(CheckBox1, 1, 0, 1, 2);
    layout->addWidget(Lb_ppmAlarmThresholdGgglEarth, 2, 0);
    layout->addWidget(Ed_ppmAlarmThresholdGgglEarth, 2, 1);
    layout->addWidget(BitBtn1, 3, 1, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    FormCreate();
}

Tfrm_Settings::~Tfrm_Settings() {
    // Errors from closing are swallowed, as a destructor must not throw.
    try {
        if (IrPort1.Initialisieren())
            IrPort1.set_Initialisieren(false);
    } catch (const std::exception&) {
    }
}

void Tfrm_Settings::FormCreate() {
    try {
        const TVkxDeviceType* type = m_dm.Geraet ? m_dm.Geraet->AktGeraeteTyp : nullptr;
        m_deviceKey = type ? type->Name_internal() : QString();
        setWindowTitle(tr("Einstellungen") + QStringLiteral(" - ") + (type ? type->Name_public() : QString()));
        // Heights by case: both keys present gives 164, only the clear question gives 111, neither
        // gives 73, and only the threshold gives 164.
        int height = 111;
        // With no device type the key is an empty QString, and the settings are looked up under
        // it.
        const ReadoutSettingsValues values = loadReadoutSettings(IniFile(m_dm.IniDateiFileName), m_deviceKey);
        const ReadoutSettingsKeys keys = readoutSettingsKeys(m_deviceKey);
        CheckBox1->setVisible(keys.delAR);
        Lb_ppmAlarmThresholdGgglEarth->setVisible(keys.alarmThreshold);
        Ed_ppmAlarmThresholdGgglEarth->setVisible(keys.alarmThreshold);
        if (keys.delAR)
            CheckBox1->setChecked(values.delAR);
        else
            height = 73;
        if (keys.alarmThreshold) {
            Ed_ppmAlarmThresholdGgglEarth->setText(values.alarmThreshold);
            height = 164;
        }
        resize(width(), height);
        // The injected list takes precedence; the port's own list is only asked for when no
        // function was given.
        ComboBox1->addItems(m_listPorts ? m_listPorts() : splitPortList(IrPort1.GetAllPorts()));
        ComboBox1->setCurrentIndex(ComboBox1->findText(values.port)); // -1: no selection
    } catch (const std::exception&) {
        m_ui.showMessage(tr("Achtung, die Treiber sind nicht installiert!"));
    }
}

void Tfrm_Settings::BitBtn1Click() {
    ReadoutSettingsValues values;
    values.port = ComboBox1->currentText();
    values.delAR = CheckBox1->isChecked();
    values.alarmThreshold = Ed_ppmAlarmThresholdGgglEarth->text();
    IniFile ini(m_dm.IniDateiFileName);
    // A failed save is reported, but the dialog still closes with OK.
    if (!saveReadoutSettings(ini, m_deviceKey, values))
        m_ui.showMessage(tr("Die Einstellungen konnten nicht gespeichert werden: %1").arg(ini.fileName()));
    accept();
}
