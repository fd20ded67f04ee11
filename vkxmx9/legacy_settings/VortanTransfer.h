#pragma once
// Copies the alarm thresholds, test-gas concentrations and tolerance windows of the set-up table (the source
// device, as read and edited) into another Vortan in front of the infrared head (the target). The target's
// serial number, software, gas setting, sensor fitting and menu structure are compared first, and the user is
// asked about menu items that differ; every value written is checked.
#include "VortanSetup.h"

#include <QString>

namespace vortan {

class TransferUi {
public:
    enum class Answer { Yes, No, YesToAll };
    virtual ~TransferUi() = default;
    virtual void showMessage(const QString& text) = 0;
    // The structure warning: true for OK, false for Abort.
    virtual bool confirmStructure(const QString& text) = 0;
    // The name question with Yes, No and Yes to all ("No" the default).
    virtual Answer askNames(const QString& text) = 0;
    // The set-up window's information box and progress bar.
    virtual void info(const QString& text) = 0;
    virtual void progress(int percent) = 0;
    virtual void waitMs(int ms) = 0;
};

// What the set-up window gives the transfer besides the session: its captions.
struct TransferCaptions {
    QString cancelButton = QStringLiteral("Abbruch");
    QString transferButton = QStringLiteral("Einstellungen auf ein anderes Gerät übertragen");
    QStringList valueLabels = {
        QStringLiteral("Alarmschwelle 1"),       QStringLiteral("Alarmschwelle 2"),
        QStringLiteral("Testgaskonzentration"),  QStringLiteral("Toleranz Messwert min"),
        QStringLiteral("Toleranz Messwert max"), QStringLiteral("Toleranz AD-Wert min"),
        QStringLiteral("Toleranz AD-Wert max")};
};

// The source's sensor name of a position: the caption of its button, empty when it has no such sensor.
QString sourceSensorName(const Fitting& fitting);

// One line of the sensor comparison; empty when the position matches.
QString sensorDeviation(int position, const QString& sourceName, bool sourceListed, const QString& targetName,
                        bool targetListed);

// Runs the transfer through the session's port. True when the target was written and reset.
bool transferSettings(SetupSession& source, TransferUi& ui, const TransferCaptions& captions = {});

} // namespace vortan
