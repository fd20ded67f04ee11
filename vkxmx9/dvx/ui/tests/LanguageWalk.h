#pragma once
// What a window shows after a change of language: every caption of its visible controls (labels, buttons,
// group titles, tabs, column titles, the entries of its lists, boxes and menus, hints), and which of them
// belong to the other language: the German source texts and their English translations of the shipped
// translation files, with the DVX caption files' German and English column titles.

#include "TVKX_DVXBaseFrame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>

namespace shownlanguage {

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines "key=caption" of a caption file.
inline QHash<QString, QString> captionLines(const QString& path) {
    QHash<QString, QString> lines;
    for (const QString& line :
         QString::fromUtf8(fileBytes(path)).split(QRegularExpression(QStringLiteral("\r?\n"))))
        if (const qsizetype eq = line.indexOf(u'='); eq > 0)
            lines.insert(line.left(eq), line.mid(eq + 1));
    return lines;
}

// The texts that differ between German and English. A text that is German for one message and English for
// another (or the same in both) belongs to neither.
struct Vocabulary {
    QSet<QString> german;
    QSet<QString> english;
    const QSet<QString>& otherThan(bool englishShown) const { return englishShown ? german : english; }
    // Texts with values put in ("Standard: %1 %2"), as patterns of the whole text shown.
    QList<QRegularExpression> germanForms;
    QList<QRegularExpression> englishForms;
    const QList<QRegularExpression>& formsOtherThan(bool englishShown) const {
        return englishShown ? germanForms : englishForms;
    }
};

// The pattern of a text with values put in, when its words tell the language (at least four letters besides
// the values).
inline std::optional<QRegularExpression> form(const QString& text) {
    static const QRegularExpression value(QStringLiteral("%(n|L?\\d)"));
    if (!text.contains(value))
        return std::nullopt;
    QString words = text;
    words.remove(value);
    if (std::count_if(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }) < 4)
        return std::nullopt;
    QStringList parts;
    for (const QString& part : text.split(value))
        parts << QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
}

inline Vocabulary vocabulary(const QString& sourceDir) {
    Vocabulary v;
    QSet<QString> same; // written alike in both languages somewhere
    QDirIterator ts(sourceDir, {QStringLiteral("*_en.ts")}, QDir::Files, QDirIterator::Subdirectories);
    while (ts.hasNext()) {
        QXmlStreamReader xml(fileBytes(ts.next()));
        QString source;
        while (!xml.atEnd()) {
            if (!xml.readNextStartElement())
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString translation =
                    xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                if (!translation.isEmpty() && translation != source) {
                    v.german.insert(source);
                    v.english.insert(translation);
                } else if (translation == source) {
                    same.insert(source);
                }
            }
        }
    }
    // The caption files: each English one in a folder "captions_en" beside the German one of its name (or in
    // the German folder "DVXCDT" there).
    QDirIterator folders(sourceDir, {QStringLiteral("captions_en")}, QDir::Dirs,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QDir english(folders.next());
        const QDir programFiles(english.filePath(QStringLiteral("..")));
        for (const QString& file : english.entryList({QStringLiteral("*.CDT")}, QDir::Files)) {
            QHash<QString, QString> de = captionLines(programFiles.filePath(file));
            de.insert(captionLines(programFiles.filePath(QStringLiteral("DVXCDT/") + file)));
            const QHash<QString, QString> en = captionLines(english.filePath(file));
            for (auto it = en.cbegin(); it != en.cend(); ++it)
                if (const QString g = de.value(it.key());
                    !g.isEmpty() && !it.value().isEmpty() && g != it.value()) {
                    v.german.insert(g);
                    v.english.insert(it.value());
                } else if (g == it.value()) {
                    same.insert(g);
                }
        }
    }
    const QSet<QString> both = (v.german & v.english) | same;
    v.german -= both;
    v.english -= both;
    for (const auto& [texts, forms] :
         {std::pair{&v.german, &v.germanForms}, std::pair{&v.english, &v.englishForms}})
        for (const QString& text : *texts)
            if (const std::optional<QRegularExpression> f = form(text))
                *forms << *f;
    return v;
}

// Every caption a window shows, each with where it is (class, object name, what).
inline QList<std::pair<QString, QString>> shownCaptions(const QWidget& window) {
    QList<std::pair<QString, QString>> shown;
    const auto add = [&shown](const QObject* o, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty())
            shown.append({QStringLiteral("%1 %2 %3")
                              .arg(QLatin1String(o->metaObject()->className()), o->objectName(), what),
                          text});
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // A menu is not shown until it opens: its entries count when its button is shown.
        if (const auto* menu = qobject_cast<const QMenu*>(w)) {
            const auto* owner = qobject_cast<const QWidget*>(menu->parent());
            if (owner && owner->isVisible())
                for (const QAction* a : menu->actions())
                    if (a->isVisible())
                        add(menu, QStringLiteral("entry"), QString(a->text()).remove(u'&'));
            continue;
        }
        if (!w->isVisible())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(w, QStringLiteral("text"), QString(label->text()).remove(QStringLiteral(" -> ")));
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(w, QStringLiteral("text"), QString(button->text()).remove(u'&'));
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(w, QStringLiteral("title"), group->title());
        if (const auto* box = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i)
                add(w, QStringLiteral("item %1").arg(i), box->itemText(i));
        if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(w, QStringLiteral("tab %1").arg(i), tabs->tabText(i));
        if (const auto* header = qobject_cast<const QHeaderView*>(w);
            header && header->orientation() == Qt::Horizontal && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    add(w, QStringLiteral("column %1").arg(i),
                        header->model()->headerData(i, Qt::Horizontal).toString());
        // The entries of a list (its first rows and their children, as far as a person reads them).
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w);
            view && view->model() && !qobject_cast<const QHeaderView*>(w)) {
            const QAbstractItemModel* m = view->model();
            QList<QModelIndex> parents{QModelIndex()};
            for (int p = 0; p < parents.size() && p < 50; ++p)
                for (int r = 0; r < std::min(m->rowCount(parents[p]), 100); ++r)
                    for (int c = 0; c < m->columnCount(parents[p]); ++c) {
                        const QModelIndex cell = m->index(r, c, parents[p]);
                        add(w, QStringLiteral("row %1 column %2").arg(r).arg(c), cell.data().toString());
                        if (c == 0 && m->hasChildren(cell))
                            parents << cell;
                    }
        }
        add(w, QStringLiteral("hint"), w->toolTip());
    }
    return shown;
}

// The captions shown in the other language than the one shown, by where they are.
inline QStringList otherLanguage(const QWidget& window, const QSet<QString>& other,
                                 const QList<QRegularExpression>& otherForms = {}) {
    QStringList left;
    for (const auto& [where, text] : shownCaptions(window))
        if (other.contains(text) || other.contains(text.trimmed()) ||
            std::any_of(otherForms.cbegin(), otherForms.cend(),
                        [&text](const QRegularExpression& f) { return f.match(text).hasMatch(); }))
            left << where + QStringLiteral(": \"") + text + u'"';
    return left;
}

// The breadcrumbs of the DVX frames shown that are not shown whole: a caption narrower than its text or
// lying outside the bar that holds it (a bar sized before its captions were shown has no width).
inline QStringList cutBreadcrumbs(const QWidget& window) {
    QStringList cut;
    for (const TVKX_DVXBaseFrame* frame : window.findChildren<TVKX_DVXBaseFrame*>()) {
        if (!frame->isVisible())
            continue;
        const QWidget* bar = frame->backButton()->parentWidget();
        const QStringList texts = frame->naviTexts();
        if (texts.isEmpty())
            cut << frame->objectName() + QStringLiteral(": no breadcrumb");
        for (const QLabel* label : bar->findChildren<QLabel*>()) {
            if (!label->text().endsWith(QStringLiteral(" -> ")))
                continue;
            const QRect inBar(label->mapTo(bar, QPoint(0, 0)), label->size());
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (!label->isVisible() || label->width() < needed || !bar->rect().contains(inBar) ||
                !label->parentWidget()->rect().contains(label->geometry()))
                cut << QStringLiteral("%1: \"%2\" %3 px of %4 at %5,%6")
                           .arg(frame->objectName(), label->text())
                           .arg(label->isVisible() ? label->parentWidget()->width() : 0)
                           .arg(needed)
                           .arg(inBar.x())
                           .arg(inBar.y());
        }
    }
    return cut;
}

// Buttons and check boxes narrower than their text needs (a width set for a shorter text of another
// language). By class, object name and text. A button of no size (in a collapsed pane) draws nothing.
inline QStringList cutButtons(const QWidget& window) {
    QStringList cut;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->size().isEmpty() && !button->text().isEmpty() &&
            !qobject_cast<const QToolButton*>(button) && button->width() < button->sizeHint().width())
            cut << QStringLiteral("%1 %2 \"%3\" %4 px of %5")
                       .arg(QLatin1String(button->metaObject()->className()), button->objectName(),
                            button->text())
                       .arg(button->width())
                       .arg(button->sizeHint().width());
    return cut;
}

} // namespace shownlanguage
