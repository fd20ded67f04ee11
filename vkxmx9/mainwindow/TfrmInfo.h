#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The information dialog: maker, product, the program's version and the licence terms.
class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);

    // The version text of the program: "3.2.0.17" with the build's flags (" beta" …).
    static QString ErmittleVersionstext();

    QLabel* LabelUser;
    QPlainTextEdit* Lizenz;
    QPushButton* OK;
};
