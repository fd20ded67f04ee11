#pragma once

#include "DataGrid.h"
#include "GridLayout.h"

#include <QDialog>
#include <QListWidget>
#include <QObject>
#include <QStringList>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class WindowUi;

// The check list of the set-up form: entries can be dragged to another entry of the same list only.
class GridSetupFieldList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // Moves the selected entry onto the entry at targetRow (it keeps its tick and stays selected).
    void dropOnto(int targetRow);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The modal form of the column set-up: the entry list and the editors of the selected entry.
class TfrmVKXGridSetup : public QDialog {
    Q_OBJECT
public:
    TfrmVKXGridSetup(WindowUi& ui, QWidget* parent = nullptr);

    // Editor tags as PropertyExit takes them.
    enum Tag {
        TagTitleCaption = 1,
        TagTitleAlignment = 2,
        TagTitleColor = 3,
        TagTitleFont = 4,
        TagDataAlignment = 5,
        TagDataColor = 6,
        TagDataFont = 7,
        TagWidth = 9
    };

    void setEntries(const QList<GridSetupItem>& items);
    // The entries in list order with their ticks as shown.
    QList<GridSetupItem> entries() const;
    GridWidthMetrics widthMetrics() const;

    // Form handlers.
    void clbFieldsClick();
    void PropertyExit(int tag);
    void edTitleFontButtonClick(int tag);
    void SMColorsCBTitleClick(bool dataBox, int item);
    void SMColorsCBTitleChange();
    void miSelectAllClick(int tag);
    void btnApplyAllClick();

    GridSetupFieldList* clbFields;
    QGroupBox* gbTitle;
    QLabel* lblTitleCaption;
    QLineEdit* edTitleCaption;
    QLabel* lblTitleAlignment;
    QComboBox* cbTitleAlignment;
    QLabel* lblTitleColor;
    QComboBox* SMColorsCBTitle;
    QLabel* lblTitleFont;
    QLineEdit* edTitleFont;
    QPushButton* btnTitleFont;
    QGroupBox* gbData;
    QLabel* lblDataAlignment;
    QComboBox* cbDataAlignment;
    QLabel* lblDataColor;
    QComboBox* SMColorsCBData;
    QLabel* lblDataFont;
    QLineEdit* edDataFont;
    QPushButton* btnDataFont;
    QLabel* lblWidth;
    QLineEdit* edWidth;
    QLabel* lblWidthFix;
    QPushButton* btnApplyAll;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QMenu* pmColumns;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridSetupItem* selectedEntry();
    void refreshItemText(QListWidgetItem* item);
    void showFont(QLineEdit* edit, const QString& description);
    void refreshColorIcons();

    WindowUi& m_ui;
    std::vector<GridSetupItem> m_entries; // by id; list items hold their entry's id
};

// The column set-up of a data grid: shows TfrmVKXGridSetup for the grid and rebuilds the grid's columns when
// the user confirms. Stores nothing itself: the caller saves the grid's layout after a true result.
class TVKXSetDBGridDialog : public QObject {
    Q_OBJECT
public:
    explicit TVKXSetDBGridDialog(QObject* owner = nullptr, WindowUi* ui = nullptr);

    bool Execute();

    // The form while Execute shows it (for OnShow handlers); nullptr otherwise.
    TfrmVKXGridSetup* form() const { return m_form; }

    // The texts default to the German ones in the language of the program (set at creation).
    QString Caption = QStringLiteral("Grid setup");
    DataGrid* DBGrid = nullptr;
    QStringList AllowedFields;
    bool AllowEditTitles = false;
    QString CaptionSgbTitle;
    QString CaptionSgbData;
    QString CaptionSTitleCaption;
    QString CaptionSTitleAlignment;
    QString CaptionSTitleColor;
    QString CaptionSTitleFont;
    QString CaptionSWidth;
    QString CaptionSWidthFix;
    QString CaptionSAlignLeft;
    QString CaptionSAlignRight;
    QString CaptionSAlignCenter;
    QString CaptionSApplyAll;
    QString CaptionSBtnOk;
    QString CaptionSBtnCancel;

signals:
    void OnBeforeExecute(QObject* sender);
    void OnShow(QObject* sender);
    void OnAfterExecute(QObject* sender);

private:
    WindowUi* m_ui;
    TfrmVKXGridSetup* m_form = nullptr;
};
