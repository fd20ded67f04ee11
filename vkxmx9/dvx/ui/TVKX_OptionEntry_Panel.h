#pragma once

#include <QFrame>
#include <QIcon>

class QLabel;

// One option of the device configuration as a clickable bar: its name and, at the right, an edit icon. A
// click on the bar, its name or its icon fires ConfigButtonClick.
class TVKX_OptionEntry_Panel : public QFrame {
    Q_OBJECT
public:
    TVKX_OptionEntry_Panel(QWidget* parent, const QIcon& icon);

    const QString& OptionName() const { return FOptionName; }
    void SetOptionName(const QString& name);
    quint32 optionID = 0;
    QLabel* lbEntryName;
    QLabel* Image;

signals:
    void ConfigButtonClick(QObject* sender, quint32 optionID, const QString& optionName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setColour(const QColor& colour);

    QString FOptionName;
};
