/*
 * Tests TVKXSetDBGridDialog, which runs the TfrmVKXGridSetup form over a DataGrid's columns. The
 * form lists the fields of the grid's model, ticked where they are columns, and lets the user
 * reorder them and edit the selected entry's title, colours, alignment, font and width. OK
 * rebuilds the grid's columns, while cancel leaves them alone. run drives the modal form through
 * uitest::OnModal, and widths are shown in characters and converted through GridWidthMetrics. The
 * fixture's model and FakeWindowUi belong to the test object, so every slot shares them.
 */
#include "DataGrid.h"
#include "GridSetupDialog.h"

#include "tests/UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Each entry's text plus " [x]" when ticked, so one list shows both order and ticks.
QStringList listTexts(const TfrmVKXGridSetup* form) {
    QStringList l;
    for (int i = 0; i < form->clbFields->count(); ++i)
        l << form->clbFields->item(i)->text() +
                 (form->clbFields->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString());
    return l;
}

// The grid's column field names in column order.
QStringList columnNames(const DataGrid& grid) {
    QStringList l;
    for (const GridColumn& c : grid.columns())
        l << c.fieldName;
    return l;
}

// Runs the dialog; the work gets the form once it is shown modally and must close it.
bool run(TVKXSetDBGridDialog& dialog, const std::function<void(TfrmVKXGridSetup*)>& work) {
    // dialog.form() is the form the dialog created for this run; the callback reaches it through
    // the dialog.
    const uitest::OnModal<TfrmVKXGridSetup> setup([&](TfrmVKXGridSetup&) {
        work(dialog.form());
        // A check inside work may return early; the dialog must still close.
        if (dialog.form() && dialog.form()->isVisible())
            dialog.form()->reject();
    });
    // Execute returns true only when the form is confirmed, as the slots expect.
    return dialog.Execute();
}

} // namespace

class GridSetupTest : public QObject {
    Q_OBJECT

private:
    // Two rows and four columns; the header labels set in prepare name the fields A to D.
    QStandardItemModel model{2, 4};
    // Answers the font and colour dialogs; the values editorsWriteTheSelectedEntry sets remain for
    // the slots after it.
    uitest::FakeWindowUi ui;

    // A grid over fields A..D with persistent columns A, B, C (A 100 pixels wide).
    void prepare(DataGrid& grid) {
        model.setHorizontalHeaderLabels({"A", "B", "C", "D"});
        grid.setSourceModel(&model);
        GridColumn a;
        a.fieldName = "A";
        a.titleCaption = "Alpha";
        a.width = 100;
        GridColumn b;
        b.fieldName = "B";
        b.titleCaption = "Beta";
        GridColumn c;
        c.fieldName = "C";
        c.titleCaption = "Gamma";
        // D is a field but not a column, so the form lists it unticked after the columns.
        grid.setColumns({a, b, c});
    }

private slots:
    void withoutDataSetNothingIsShown() {
        DataGrid grid;
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        // Execute stops before showing the form both times: OnBeforeExecute fires on each call,
        // while OnShow and OnAfterExecute never do.
        QSignalSpy before(&dialog, &TVKXSetDBGridDialog::OnBeforeExecute);
        QSignalSpy shown(&dialog, &TVKXSetDBGridDialog::OnShow);
        QSignalSpy after(&dialog, &TVKXSetDBGridDialog::OnAfterExecute);
        QVERIFY(!dialog.Execute()); // no grid
        dialog.DBGrid = &grid;
        QVERIFY(!dialog.Execute()); // grid without data set
        QCOMPARE(before.count(), 2);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(after.count(), 0);
    }

    void tickDragAndConfirmRebuildsColumns() {
        DataGrid grid;
        prepare(grid);
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        dialog.DBGrid = &grid;
        QSignalSpy after(&dialog, &TVKXSetDBGridDialog::OnAfterExecute);
        QStringList seen;
        QString width;
        QString autoWidth;
        QVERIFY(run(dialog, [&](TfrmVKXGridSetup* f) {
            seen = listTexts(f);
            width = f->edWidth->text();
            f->clbFields->setCurrentRow(1); // B leaves its width to the grid
            autoWidth = f->edWidth->text();
            QCOMPARE(f->windowTitle(), QString("Grid setup"));
            QVERIFY(!f->edTitleCaption->isEnabled());
            // Ticks D and drops it onto the first row, so D becomes the first column.
            f->clbFields->item(3)->setCheckState(Qt::Checked);
            f->clbFields->setCurrentRow(3);
            f->clbFields->dropOnto(0);
            f->btnOk->click();
        }));
        // Entries read "field  :  caption"; D has no column, so it shows its field name as its
        // caption.
        QCOMPARE(seen, QStringList({"A  :  Alpha [x]", "B  :  Beta [x]", "C  :  Gamma [x]", "D  :  D"}));
        // Width conversions use the pixel width of '0' in the application font.
        const GridWidthMetrics m{QFontMetrics(QApplication::font()).horizontalAdvance(u'0'), 0};
        // A's 100 pixels are offered as whole characters.
        QCOMPARE(width, QString::number(m.charsFromPixels(100)));
        // A column without a width of its own is offered with the width the grid shows, not 0.
        QVERIFY(grid.columnWidth(1) > 0);
        QCOMPARE(autoWidth, QString::number(m.charsFromPixels(grid.columnWidth(1))));
        QCOMPARE(columnNames(grid), QStringList({"D", "A", "B", "C"}));
        // OK writes the shown characters back as pixels, so A's width is 100 rounded through whole
        // characters and need not equal 100.
        QCOMPARE(grid.columns()[1].width, m.pixelsFromChars(m.charsFromPixels(100)));
        // The grid's first header now comes from D's column.
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("D"));
        QCOMPARE(after.count(), 1);

        // Unticking B and confirming removes its column; the next run lists it after the columns, unticked.
        QVERIFY(run(dialog, [&](TfrmVKXGridSetup* f) {
            // After the reorder D, A, B, C, entry 2 is B.
            QCOMPARE(f->clbFields->item(2)->text(), QString("B  :  Beta"));
            f->clbFields->item(2)->setCheckState(Qt::Unchecked);
            f->btnOk->click();
        }));
        QCOMPARE(columnNames(grid), QStringList({"D", "A", "C"}));
        QVERIFY(!run(dialog, [&](TfrmVKXGridSetup* f) {
            seen = listTexts(f);
            f->btnCancel->click();
        }));
        // Unticked B moves after the columns and shows its field name, since its caption went with
        // its column.
        QCOMPARE(seen, QStringList({"D  :  D [x]", "A  :  Alpha [x]", "C  :  Gamma [x]", "B  :  B"}));
    }

    void cancelLeavesTheGridAlone() {
        DataGrid grid;
        prepare(grid);
        const QList<GridColumn> before = grid.columns();
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        dialog.DBGrid = &grid;
        QSignalSpy after(&dialog, &TVKXSetDBGridDialog::OnAfterExecute);
        QVERIFY(!run(dialog, [&](TfrmVKXGridSetup* f) {
            // Changes ticks through the menu handler; Escape then cancels, so none of it reaches
            // the grid.
            f->miSelectAllClick(1);
            QTest::keyClick(f, Qt::Key_Escape);
        }));
        QCOMPARE(grid.columns(), before);
        // OnAfterExecute fires on a cancelled run as well.
        QCOMPARE(after.count(), 1);
    }

    void editorsWriteTheSelectedEntry() {
        DataGrid grid;
        prepare(grid);
        GridColumn odd = grid.columns()[0];
        odd.titleColor = gridRgb(1, 2, 3); // in no colour box
        QList<GridColumn> cols = grid.columns();
        cols[0] = odd;
        grid.setColumns(cols);
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        dialog.DBGrid = &grid;
        // AllowEditTitles enables the title edit, and CaptionSAlignRight replaces the text of the
        // alignment box's second item.
        dialog.AllowEditTitles = true;
        dialog.CaptionSAlignRight = "Rechts";
        QFont chosen = QApplication::font();
        chosen.setPointSize(17);
        // The fake dialogs answer with a 17-point font and the colour (10, 20, 30).
        ui.font = chosen;
        ui.color = QColor(10, 20, 30);
        QVERIFY(run(dialog, [&](TfrmVKXGridSetup* f) {
            QCOMPARE(f->cbDataAlignment->itemText(1), QString("Rechts"));
            QVERIFY(f->edTitleCaption->isEnabled());
            // A title colour outside the table shows black; leaving the box makes it black.
            QCOMPARE(f->SMColorsCBTitle->currentIndex(), 0);
            // Leaving the title colour box writes its shown black into column A.
            f->PropertyExit(TfrmVKXGridSetup::TagTitleColor);
            f->edTitleCaption->setText("Erste");
            // Leaving the title edit renames the list entry at once.
            f->PropertyExit(TfrmVKXGridSetup::TagTitleCaption);
            QCOMPARE(f->clbFields->item(0)->text(), QString("A  :  Erste"));
            f->cbDataAlignment->setCurrentIndex(GridAlignCenter);
            f->PropertyExit(TfrmVKXGridSetup::TagDataAlignment);
            f->btnDataFont->click();
            QVERIFY(f->edDataFont->text().endsWith(", 17"));
            // The last data item is the custom data colour, chosen in the colour dialog.
            f->SMColorsCBData->setCurrentIndex(GridColors::CustomTitle);
            // The click handler on the custom item takes the colour from the colour dialog, here
            // (10, 20, 30).
            f->SMColorsCBTitleClick(true, GridColors::CustomTitle);
            f->PropertyExit(TfrmVKXGridSetup::TagDataColor);
            // A width that is no number is stored as 0, which leaves the width to the grid.
            f->edWidth->setText("zwölf");
            f->PropertyExit(TfrmVKXGridSetup::TagWidth);
            // Apply to all: B is ticked and takes the properties, C is unticked and keeps its own.
            f->clbFields->item(2)->setCheckState(Qt::Unchecked);
            f->btnApplyAll->click();
            f->clbFields->item(2)->setCheckState(Qt::Checked);
            f->btnOk->click();
        }));
        const QList<GridColumn> result = grid.columns();
        QCOMPARE(result.size(), 3);
        QCOMPARE(result[0].titleCaption, QString("Erste"));
        QCOMPARE(result[0].titleColor, gridRgb(0, 0, 0));
        QCOMPARE(result[0].alignment, int(GridAlignCenter));
        QCOMPARE(result[0].color, gridRgb(10, 20, 30));
        QFont dataFont;
        QVERIFY(dataFont.fromString(result[0].font));
        QCOMPARE(dataFont.pointSize(), 17);
        // The unreadable width gives 0, not A's former 100 pixels.
        QCOMPARE(result[0].width, 0);
        QCOMPARE(result[1].titleCaption, QString("Beta"));
        QCOMPARE(result[1].alignment, int(GridAlignCenter));
        QCOMPARE(result[1].color, gridRgb(10, 20, 30));
        QCOMPARE(result[1].font, result[0].font);
        // C, unticked during Apply to all, keeps the default alignment and colour.
        QCOMPARE(result[2].alignment, int(GridAlignLeft));
        QCOMPARE(result[2].color, GridColumn().color);
        // The grid shows what the columns say.
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("Erste"));
        // The data colour shows as the background of the grid's cells.
        QCOMPARE(grid.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(10, 20, 30));
    }

    void leavingAnEditorStoresItsValue() {
        DataGrid grid;
        prepare(grid);
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        dialog.DBGrid = &grid;
        QVERIFY(run(dialog, [&](TfrmVKXGridSetup* f) {
            // Focus changes need an active window; QTRY waits for the focus events to arrive.
            QApplication::setActiveWindow(f);
            QVERIFY(QTest::qWaitForWindowActive(f));
            f->clbFields->setCurrentRow(1);
            f->edWidth->setFocus();
            QTRY_VERIFY(f->edWidth->hasFocus());
            f->edWidth->setText("7");
            f->clbFields->setFocus(); // leaves the width edit
            QTRY_VERIFY(f->clbFields->hasFocus());
            f->btnOk->click();
        }));
        const GridWidthMetrics m{QFontMetrics(QApplication::font()).horizontalAdvance(u'0'), 0};
        // The 7 characters typed become pixels through the same metrics, stored when the edit
        // loses focus.
        QCOMPARE(grid.columns()[1].width, m.pixelsFromChars(7));
    }

    void allowedFieldsLimitTheList() {
        DataGrid grid;
        prepare(grid);
        TVKXSetDBGridDialog dialog(nullptr, &ui);
        dialog.DBGrid = &grid;
        // Only D is offered; the columns A, B and C stay off the list even though they exist.
        dialog.AllowedFields = {"D"};
        QStringList seen;
        QVERIFY(!run(dialog, [&](TfrmVKXGridSetup* f) {
            seen = listTexts(f);
            f->reject();
        }));
        QCOMPARE(seen, QStringList({"D  :  D"}));
    }
};

QTEST_MAIN(GridSetupTest)
#include "qt_grid_setup.moc"
