#pragma once
// Window tests on a screen of the smallest size the program supports: an offscreen screen of 1366×768 pixels
// at 96 dpi, and pictures of the windows in the build folder's "screenshots" folder.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSize>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <QXYSeries>

#include <algorithm>

namespace screentest {

constexpr QSize kScreen(1366, 768);

// Saves a picture of a window as name.png; the file's path, empty when it could not be written.
inline QString save(QWidget& window, const QString& name) {
    const QDir dir(QStringLiteral(MX9_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    return window.grab().save(path) ? path : QString();
}

// Whether w is shown inside a scrolled viewport of top (where lying beyond the visible part is normal).
inline bool insideScrolledViewport(const QWidget* w, const QWidget* top) {
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return true;
    return false;
}

// Whether a part of w is cut off by one of its parents up to its window.
inline bool cutOffByParent(const QWidget* w) {
    for (const QWidget* c = w; c && !c->isWindow() && c->parentWidget(); c = c->parentWidget())
        if (!c->parentWidget()->rect().contains(c->geometry()))
            return true;
    return false;
}

// What of a window lies outside the screen, and the buttons and labels that lie outside their window or are
// cut off by a parent, by class, object name, text and place (empty when everything is in reach).
inline QStringList outsideTheScreen(QWidget& window) {
    QStringList outside;
    const QRect screen = window.screen()->geometry();
    if (!screen.contains(window.frameGeometry()))
        outside << QStringLiteral("%1 %2x%3")
                       .arg(QLatin1String(window.metaObject()->className()))
                       .arg(window.width())
                       .arg(window.height());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // A widget of no size (the content of a collapsed splitter pane) draws nothing anywhere.
        if (!w->isVisible() || w->window() != &window || w->size().isEmpty() ||
            insideScrolledViewport(w, &window))
            continue;
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const auto* label = qobject_cast<const QLabel*>(w);
        // A label lower than its font's line cuts its text off at the top and bottom.
        const bool lowLabel = label && !label->text().isEmpty() && label->pixmap().isNull() &&
                              label->contentsRect().height() < label->fontMetrics().height();
        if (!screen.contains(global) || ((button || label) && cutOffByParent(w)) || lowLabel)
            outside << QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
                           .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                button ? button->text() : QString())
                           .arg(global.x())
                           .arg(global.y())
                           .arg(global.width())
                           .arg(global.height());
    }
    return outside;
}

// Column titles of a window's lists that are wider than their columns, as the title row draws them: in the
// title's own font (a list may give its titles a font of their own, bold or larger, which the title row does
// not measure when it shortens a title), beside the sort mark of the sorted column. By title and width.
inline QStringList cutColumnTitles(QWidget& window) {
    QStringList cut;
    for (const QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                continue;
            const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
            const QVariant titleFont = header->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
            const QFontMetrics metrics(titleFont.canConvert<QFont>() ? titleFont.value<QFont>()
                                                                     : header->font());
            int widest = 0;
            for (const QString& line : title.split(u'\n'))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            int room = header->sectionSize(i) - margin;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                room -= header->height() / 2 + margin; // the room the style keeps for the sort mark
            if (widest > room)
                cut << QStringLiteral("column \"%1\" of %2 px").arg(title).arg(header->sectionSize(i));
        }
    }
    // String grids whose first row holds the column titles (their title row hidden), drawn in the cell with
    // two pixels a side and never shortened.
    for (const QTableWidget* grid : window.findChildren<QTableWidget*>()) {
        if (!grid->isVisible() || qstrcmp(grid->metaObject()->className(), "TEmiStringGrid") != 0 ||
            grid->horizontalHeader()->isVisible() || grid->rowCount() == 0)
            continue;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* title = grid->item(0, c);
            if (grid->isColumnHidden(c) || !title)
                continue;
            int widest = 0;
            for (const QString& line : title->text().split(u'\n'))
                widest = std::max(widest, grid->fontMetrics().horizontalAdvance(line));
            if (widest > grid->columnWidth(c) - 4)
                cut << QStringLiteral("column \"%1\" of %2 px").arg(title->text()).arg(grid->columnWidth(c));
        }
    }
    return cut;
}

// Texts that a window's controls cut off: the text of a line edit of bounded length (a device's line, a
// name) wider than the edit, a column title wider than its column. By class, object name and text.
inline QStringList cutTexts(QWidget& window) {
    QStringList cut;
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty() || edit->maxLength() >= QLineEdit().maxLength() ||
            qobject_cast<QAbstractItemView*>(edit->parentWidget()))
            continue;
        // The edit's frame and its fixed inner margin of two pixels a side.
        const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const int room = edit->contentsRect().width() - frame - 4;
        if (edit->fontMetrics().horizontalAdvance(edit->text()) > room)
            cut << QStringLiteral("%1 %2 \"%3\" cut at %4 px")
                       .arg(QLatin1String(edit->metaObject()->className()), edit->objectName(), edit->text())
                       .arg(edit->width());
    }
    // A row of buttons that scrolls sideways (it never scrolls up and down) hides the buttons at its end.
    for (const QAbstractScrollArea* row : window.findChildren<QAbstractScrollArea*>()) {
        if (row->isVisible() && row->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            row->horizontalScrollBar()->isVisible() && row->horizontalScrollBar()->maximum() > 0 &&
            !row->findChildren<QAbstractButton*>().isEmpty())
            cut << QStringLiteral("row %1 of %2 px scrolls its buttons")
                       .arg(row->objectName())
                       .arg(row->viewport()->width());
    }
    return cut + cutColumnTitles(window);
}

// Labels whose one-line text is wider than the label (the text spills out of its box or is cut), and check
// boxes without a text that no label names. By class, object name and text.
inline QStringList cutLabelsAndUnnamedBoxes(QWidget& window) {
    QStringList found;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ||
            label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            insideScrolledViewport(label, &window))
            continue;
        int widest = 0;
        for (const QString& line : label->text().split(u'\n'))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(QString(line).remove(u'&')));
        if (widest > label->contentsRect().width() - 2 * label->margin())
            found << QStringLiteral("%1 %2 \"%3\" cut at %4 px")
                         .arg(QLatin1String(label->metaObject()->className()), label->objectName(), label->text())
                         .arg(label->contentsRect().width());
    }
    QSet<const QWidget*> named;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy())
            named.insert(label->buddy());
    for (const QFormLayout* form : window.findChildren<QFormLayout*>())
        for (int r = 0; r < form->rowCount(); ++r)
            if (QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole); field && field->widget())
                if (QLayoutItem* caption = form->itemAt(r, QFormLayout::LabelRole); caption && caption->widget())
                    named.insert(field->widget());
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        if (box->isVisible() && box->text().isEmpty() && !named.contains(box) &&
            !qobject_cast<QAbstractItemView*>(box->parentWidget()) &&
            !qobject_cast<QAbstractItemView*>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr))
            found << QStringLiteral("check box %1 without a text").arg(box->objectName());
    return found;
}

// Whether a message box is narrower than its title in the window frame (a bold title, the frame's icon and
// three buttons), so that the frame cuts the title off.
inline bool cutsItsTitle(const QWidget& box) {
    QFont font = box.font();
    font.setBold(true);
    return box.width() < QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 100;
}

// Whether a column title is a field's own name rather than a title for a person: one word of letters and
// digits that joins words by "_" or by a capital inside it ("MenuNumber", "Start_time", "SerNoMeas") or
// numbers a word ("Bezeichnung1"). Short codes ("ID", "CO2", "AD0") are no such names.
inline bool looksLikeFieldName(const QString& title) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    static const QRegularExpression joined(QStringLiteral("_|[a-z][A-Z]|[A-Za-z]{3}[0-9]+$"));
    return word.match(title).hasMatch() && joined.match(title).hasMatch();
}

// The column titles of a window's lists that show a field's own name, as "column N \"title\"".
inline QStringList rawColumnTitles(QWidget& window) {
    QStringList raw;
    for (const QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
            if (!header->isSectionHidden(i) && looksLikeFieldName(title))
                raw << QStringLiteral("column %1 \"%2\"").arg(i).arg(title);
        }
    }
    return raw;
}

// Dates a window shows, or lets the user type, with a two-digit year ("14.12.26", "14/12/26", an input mask
// "99.99.99"): every date shown is written with four digits. Looks at the window title, labels, line edits
// and their masks, and the rows of its lists; by class, object name and text.
inline QStringList twoDigitYears(QWidget& window) {
    static const QRegularExpression shortDate(QStringLiteral("(?<![\\d./])\\d{1,2}[./]\\d{1,2}[./]\\d{2}(?![\\d./])"));
    static const QRegularExpression shortMask(QStringLiteral("^99[./]99[./]99;"));
    QStringList found;
    const auto look = [&](const QString& where, const QString& text) {
        if (shortDate.match(text).hasMatch())
            found << QStringLiteral("%1 \"%2\"").arg(where, text);
    };
    look(QStringLiteral("title"), window.windowTitle());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible())
            look(QStringLiteral("QLabel ") + label->objectName(), label->text());
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (!edit->isVisible())
            continue;
        look(QStringLiteral("QLineEdit ") + edit->objectName(), edit->text());
        if (shortMask.match(edit->inputMask()).hasMatch())
            found << QStringLiteral("QLineEdit %1 mask \"%2\"").arg(edit->objectName(), edit->inputMask());
    }
    for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!view->isVisible() || !model)
            continue;
        for (int r = 0; r < std::min(model->rowCount(), 50); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                look(QStringLiteral("row %1 of %2").arg(r).arg(view->objectName()),
                     model->index(r, c).data().toString());
    }
    return found;
}

// A window title that is no title for a person: empty, the class's or the object's own name, or wider than
// the title bar leaves room for beside its buttons.
inline QStringList rawOrCutTitle(QWidget& window) {
    const QString title = window.windowTitle();
    const QString className = QLatin1String(window.metaObject()->className());
    if (title.trimmed().isEmpty() || title == className || title == window.objectName())
        return {QStringLiteral("title \"%1\" of %2").arg(title, className)};
    constexpr int kTitleBarButtons = 120;
    if (QFontMetrics(QApplication::font()).horizontalAdvance(title) > window.width() - kTitleBarButtons)
        return {QStringLiteral("title \"%1\" cut at %2 px").arg(title).arg(window.width())};
    return {};
}

// What makes a window's charts hard to read: a time-axis label that repeats (the labels evenly spaced from
// the axis' start to its end, as the chart writes them), a series in the colour of another, several series
// without a legend naming them.
inline QStringList chartFaults(QWidget& window) {
    QStringList faults;
    for (const QChartView* view : window.findChildren<QChartView*>()) {
        const QChart* chart = view->chart();
        if (!chart)
            continue;
        // The series that draw something.
        QList<const QAbstractSeries*> series;
        for (const QAbstractSeries* s : chart->series()) {
            const auto* xy = qobject_cast<const QXYSeries*>(s);
            const auto* area = qobject_cast<const QAreaSeries*>(s);
            if ((xy && xy->count() > 0) || (area && area->upperSeries() && area->upperSeries()->count() > 0))
                series << s;
        }
        if (series.size() > 1) {
            QStringList colours;
            for (const QAbstractSeries* s : series) {
                QColor colour;
                if (const auto* xy = qobject_cast<const QXYSeries*>(s))
                    colour = xy->color();
                else if (const auto* area = qobject_cast<const QAreaSeries*>(s))
                    colour = area->color();
                if (colours.contains(colour.name()))
                    faults << QStringLiteral("series \"%1\" in the colour %2 of another")
                                  .arg(s->name(), colour.name());
                colours << colour.name();
            }
            if (!chart->legend() || !chart->legend()->isVisible())
                faults << QStringLiteral("%1 series without a legend").arg(series.size());
        }
        for (const QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
            const auto* time = qobject_cast<const QDateTimeAxis*>(axis);
            if (!time || !time->isVisible() || time->tickCount() < 2 || !time->labelsVisible())
                continue;
            const double from = double(time->min().toMSecsSinceEpoch());
            const double step = (double(time->max().toMSecsSinceEpoch()) - from) / (time->tickCount() - 1);
            QStringList labels;
            for (int i = 0; i < time->tickCount(); ++i)
                labels << chart->locale().toString(QDateTime::fromMSecsSinceEpoch(qint64(from + i * step)),
                                                   time->format());
            if (labels.removeDuplicates() > 0)
                faults
                    << QStringLiteral("time axis labels repeat: %1").arg(labels.join(QStringLiteral(", ")));
        }
    }
    return faults;
}

// The main function of such a test: runs the test object of type T on the offscreen screen.
template <typename T> int runOnScreen(int argc, char** argv) {
    QTemporaryFile config(QDir::temp().filePath(QStringLiteral("mx9-screen-XXXXXX.json")));
    if (!config.open())
        return 1;
    config.write(
        QStringLiteral(R"({"screens": [{"name": "Screen1366", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(kScreen.width())
            .arg(kScreen.height())
            .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    T test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace screentest
