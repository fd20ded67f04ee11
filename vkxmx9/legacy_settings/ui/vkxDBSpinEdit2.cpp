/*
 * Shows a bound field (or its own value when unbound) as fixed-point text. Typing or stepping puts
 * the record into edit mode through the FieldLink. Leaving the control writes the clamped number
 * to the field and posts the row. Field changes reach the control through dataChange, which syncs
 * fValue and repaints.
 */
#include "vkxDBSpinEdit2.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <stdexcept>

TvkxDBSpinEdit2::TvkxDBSpinEdit2(QWidget* parent)
    : QAbstractSpinBox(parent), fDataLink(new FieldLink([this] { dataChange(); }, this)) {
    // Typing starts an edit at once, so the record is in edit state before focus leaves.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { fDataLink->beginEdit(); });
    Repaint();
}

void TvkxDBSpinEdit2::setDecimals(int decimals) {
    if (decimals < 0 || decimals > 5)
        throw std::invalid_argument("TvkxDBSpinEdit.Decimals can only assume values between 0 and 5.");
    if (decimals == fDecimals)
        return;
    fDecimals = decimals;
    Repaint();
}

void TvkxDBSpinEdit2::setIncrement(double increment) {
    if (increment <= 0)
        throw std::invalid_argument("TvkxDBSpinEdit.Increment can only be higher than 0.");
    fIncrement = increment;
}

void TvkxDBSpinEdit2::setValue(double v) {
    if (v == fValue)
        return;
    // Only the control's own value changes here; the field is written on stepping or leaving.
    fValue = v;
    Repaint();
}

double TvkxDBSpinEdit2::clamp(double v) const {
    // Equal limits mean no range, and swapped limits still work: with min 10 and max 0, 15 becomes
    // 10.
    return fMinValue == fMaxValue
               ? v
               : std::clamp(v, std::min(fMinValue, fMaxValue), std::max(fMinValue, fMaxValue));
}

std::optional<double> TvkxDBSpinEdit2::typedNumber() const {
    QString text = lineEdit()->text().trimmed();
    const QLocale locale;
    // In a German locale, "1.234,5" becomes "1234,5" and parses as 1234.5.
    text.remove(locale.groupSeparator());
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (!ok)
        v = text.toDouble(&ok); // a decimal point typed in a locale with a decimal comma
    if (!ok)
        return std::nullopt;
    return v;
}

void TvkxDBSpinEdit2::Repaint() {
    // The bound field's value when bound, else the control's own.
    const QVariant field = fDataLink->fieldValue();
    const double shown = fDataLink->active() ? field.toDouble() : fValue;
    lineEdit()->setText(QLocale().toString(shown, 'f', fDecimals));
    QPalette pal = palette();
    // Read-only or disabled controls use the button colour as their background.
    pal.setColor(QPalette::Base,
                 isReadOnly() || !isEnabled() ? pal.color(QPalette::Button) : QColor(Qt::white));
    setPalette(pal);
}

void TvkxDBSpinEdit2::dataChange() {
    if (fDataLink->active())
        fValue = fDataLink->fieldValue().toDouble(); // null counts as 0
    Repaint();
}

QAbstractSpinBox::StepEnabled TvkxDBSpinEdit2::stepEnabled() const {
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

QValidator::State TvkxDBSpinEdit2::validate(QString&, int&) const {
    // Any text may be typed: leaving the control decides what it means.
    return QValidator::Acceptable;
}

void TvkxDBSpinEdit2::stepBy(int steps) {
    if (isReadOnly())
        return;
    const auto typed = typedNumber();
    fDataLink->beginEdit();
    if (typed) {
        // Steps from the typed text, not from fValue, so unposted typing is included: typed 2,
        // increment 0.5 and 3 steps give 3.5 before clamping. Text that is no number leaves the
        // field unchanged, and Repaint restores the text.
        fValue = clamp(*typed + steps * fIncrement);
        fDataLink->setField(fValue);
    }
    Repaint();
}

void TvkxDBSpinEdit2::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Text that is no number becomes 0 before clamping.
    fValue = clamp(typedNumber().value_or(0.0));
    if (fDataLink->canModify()) {
        fDataLink->setField(fValue);
        // If posting fails, focus goes back to the control so the entry can be corrected.
        if (!fDataLink->updateRecord())
            setFocus();
    }
    Repaint();
}
