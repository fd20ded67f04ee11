#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

// The fixed captions of a frame (buttons, labels, group and tab titles, column titles), kept with their
// German source texts so that a change of language shows them in the new language at once, not only in frames
// made after it. Each caption is set when it is added and again on each retranslate(); a widget gone
// meanwhile is skipped.
class ShownTexts {
public:
    // context: the translation context of the source texts (the frame's class name).
    explicit ShownTexts(const char* context) : m_context(context) {}

    QString tr(const char* source) const { return QCoreApplication::translate(m_context, source); }

    // A widget's text through its setter (setText, setTitle, setToolTip, ...).
    template <class W, class Base>
    void add(W* widget, void (Base::*setter)(const QString&), const char* source) {
        const QPointer<W> w(widget);
        add([this, w, setter, source] {
            if (w)
                (w.data()->*setter)(tr(source));
        });
    }

    // Any other use of translated texts (a tab's title, a list's column titles): applied now and on each
    // change of language.
    void add(std::function<void()> apply) {
        apply();
        m_apply.push_back(std::move(apply));
    }

    void retranslate() const {
        for (const auto& apply : m_apply)
            apply();
    }

private:
    const char* m_context;
    std::vector<std::function<void()>> m_apply;
};
