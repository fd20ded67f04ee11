#pragma once
// A data-aware spin edit for real numbers: the field's value as fixed-point text with Decimals digits, the
// up and down buttons step by Increment within MinValue..MaxValue (equal limits mean no range), and leaving
// the control takes the typed number (0 for text that is no number), clamps it, writes the field and posts
// the row.
#include "FieldLink.h"

#include <QAbstractSpinBox>

class TvkxDBSpinEdit2 : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TvkxDBSpinEdit2(QWidget* parent = nullptr);

    MemTable* DataSource() const { return fDataLink->DataSource(); }
    void setDataSource(MemTable* table) { fDataLink->setDataSource(table); }
    QString DataField() const { return fDataLink->DataField(); }
    void setDataField(const QString& field) { fDataLink->setDataField(field); }
    int Decimals() const { return fDecimals; }
    // 0 to 5; other values throw std::invalid_argument.
    void setDecimals(int decimals);
    double Increment() const { return fIncrement; }
    // Above 0; other values throw std::invalid_argument.
    void setIncrement(double increment);
    double MaxValue() const { return fMaxValue; }
    void setMaxValue(double v) { fMaxValue = v; }
    double MinValue() const { return fMinValue; }
    void setMinValue(double v) { fMinValue = v; }
    double Value() const { return fValue; }
    void setValue(double v);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Repaint();
    void dataChange();
    double clamp(double v) const;
    // The typed text without thousands separators as a number.
    std::optional<double> typedNumber() const;

    FieldLink* fDataLink;
    double fMaxValue = 0, fMinValue = 0, fIncrement = 1.0;
    int fDecimals = 0;
    double fValue = 0;
};
