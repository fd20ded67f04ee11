/*
 * Tests TfrmOLE, the window LoadOLE opens for row 1 of Documents. It checks that the window shows
 * Description and Info, stores a loaded file with its name, and hands an opener a copy of a stored
 * file whose edits are stored back. It also checks that content it will not open is reported and
 * kept unchanged. prepare adds triggers that log each kind of update, so a test can tell whether
 * the texts, the document or nothing was written. openRow returns LoadOLE's result, which these
 * tests expect to be true exactly when the document changed.
 */
#include "DocumentStore.h"
#include "TfrmOLE.h"

#include "tests/UiTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class DocumentWindowTest : public QObject {
    Q_OBJECT

private:
    // Documents row 1 with the given blob (hex; empty for NULL) and a log of every update of the row.
    static void prepare(uitest::TestDatabase& db, const QString& blobHex) {
        // An empty hex string inserts NULL; otherwise an X'..' literal inserts the blob's bytes.
        db.sql(QStringLiteral("INSERT INTO Documents (ID, IncNo, Description, Info, Document) VALUES "
                              "(1, 4, 'Lageplan', 'Hausanschluss', %1);"
                              "CREATE TABLE UpdateLog (What TEXT);"
                              "CREATE TRIGGER log_texts AFTER UPDATE OF Description, Info ON Documents "
                              "BEGIN INSERT INTO UpdateLog VALUES ('texts'); END;"
                              "CREATE TRIGGER log_doc AFTER UPDATE OF Document ON Documents "
                              "BEGIN INSERT INTO UpdateLog VALUES ('document'); END;")
                   .arg(blobHex.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("X'%1'").arg(blobHex)));
    }
    static QString updates(uitest::TestDatabase& db) {
        // Joins the logged kinds with commas in the order the triggers fired; no update gives an
        // empty string.
        return db.sql("SELECT group_concat(What) FROM UpdateLog");
    }
    static StoredDocument stored(uitest::TestDatabase& db) {
        return StoredDocument::fromBlob(
            QByteArray::fromHex(db.sql("SELECT hex(Document) FROM Documents WHERE ID = 1").toLatin1()));
    }
    static QString hexBlob(const QString& name, const QByteArray& content) {
        // The blob StoredDocument builds for a name and content, as hex for the X'..' literal in
        // prepare.
        return QString::fromLatin1(StoredDocument::toBlob(name, content).toHex());
    }
    // Shows the document window of row 1 and runs work on it while it is open; work must close it.
    static bool openRow(uitest::TestDatabase& db, const std::function<void(TfrmOLE*)>& work) {
        // OnModal runs the callback once the window is shown modally; rejecting afterwards lets
        // LoadOLE return even when a check inside work returned early.
        const uitest::OnModal<TfrmOLE> open([&](TfrmOLE& w) {
            work(&w);
            if (w.isVisible())
                w.reject();
        });
        return LoadOLE(*db.dm, 1, &db.ui);
    }

private slots:
    void lookingWithoutChangesWritesNothing() {
        uitest::TestDatabase db;
        prepare(db, {});
        QVERIFY(!openRow(db, [](TfrmOLE* w) {
            QCOMPARE(w->windowTitle(), QString("Dokumente"));
            QCOMPARE(w->DBEdit1->text(), QString("Lageplan"));
            QCOMPARE(w->DBMemo1->toPlainText(), QString("Hausanschluss"));
            // Without a document the container is disabled.
            QVERIFY(!w->OleContainer1->isEnabled());
            w->BitBtn1->click();
        }));
        // Viewing and closing fire no trigger, so nothing is written.
        QCOMPARE(updates(db), QString());
        QVERIFY(db.ui.messages.isEmpty());
    }

    void descriptionOnlyPostsTheTexts() {
        uitest::TestDatabase db;
        // This row holds a document, so the test can check that saving only the texts leaves it as
        // it was.
        prepare(db, hexBlob("plan.txt", "A"));
        QVERIFY(!openRow(db, [](TfrmOLE* w) {
            w->DBEdit1->setText("Lageplan neu");
            w->BitBtn1->click();
        }));
        QCOMPARE(updates(db), QString("texts"));
        QCOMPARE(db.sql("SELECT Description, Info FROM Documents"), QString("Lageplan neu|Hausanschluss"));
        // Saving only the texts leaves the document blob as it was.
        QCOMPARE(stored(db).content, QByteArray("A"));
    }

    void aLoadedFileIsStoredWithItsName() {
        uitest::TestDatabase db;
        prepare(db, {});
        const QString path = db.tempPath() + "/Prüfprotokoll.pdf";
        // A NUL byte and 70000 more bytes check that binary and large content is stored whole.
        QByteArray content("%PDF-1.4\n", 9);
        content.append('\0');
        content += QByteArray(70000, 'x');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        db.ui.files.push_back(path);
        QVERIFY(openRow(db, [](TfrmOLE* w) {
            w->Button1->click();
            QVERIFY(w->OleContainer1->isEnabled());
            // The container's text begins with the loaded file's name.
            QVERIFY(w->OleContainer1->text().startsWith(QString::fromUtf8("Prüfprotokoll.pdf")));
            // The new document is kept even though the window is rejected rather than confirmed.
            w->reject(); // closing the window also keeps the new document
        }));
        QCOMPARE(updates(db), QString("document"));
        const StoredDocument doc = stored(db);
        QCOMPARE(doc.kind, StoredDocument::Kind::File);
        QCOMPARE(doc.fileName, QString::fromUtf8("Prüfprotokoll.pdf"));
        QCOMPARE(doc.content, content);
    }

    void openingHandsAPrivateCopyAndKeepsItsEdits() {
        uitest::TestDatabase db;
        prepare(db, hexBlob("notiz.txt", "alt\n"));
        QString opened;
        // Stands in for the application that opens the file: it checks that the copy holds the
        // stored content, then overwrites it.
        db.ui.onOpen = [&opened](const QString& path) {
            opened = path;
            QFile f(path);
            QCOMPARE(f.open(QIODevice::ReadOnly), true);
            QCOMPARE(f.readAll(), QByteArray("alt\n"));
            f.close();
            // The application saves the copy.
            QFile w(path);
            QCOMPARE(w.open(QIODevice::WriteOnly | QIODevice::Truncate), true);
            w.write("neu\n");
        };
        QVERIFY(openRow(db, [](TfrmOLE* w) {
            QTest::mouseDClick(w->OleContainer1, Qt::LeftButton);
            w->BitBtn1->click();
        }));
        // The copy keeps the stored file name, and none of its execute permission bits are set.
        QVERIFY(opened.endsWith("/notiz.txt"));
        QCOMPARE(QFile::permissions(opened) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        // The edited copy is read back into the blob, under the same name, as a single document
        // update.
        QCOMPARE(stored(db).content, QByteArray("neu\n"));
        QCOMPARE(stored(db).fileName, QString("notiz.txt"));
        QCOMPARE(updates(db), QString("document"));
    }

    void whatCannotBeOpenedIsSaidAndKept() {
        struct Case {
            QString blobHex;
            QString message;
            bool openerOk;
        };
        // A blob in a layout that StoredDocument::toBlob does not write.
        const QByteArray legacy("\x01\x05\x00\x00\x02\x00\x00\x00\x0b\x00\x00\x00Package", 19);
        const QList<Case> cases = {
            {QString::fromLatin1(legacy.toHex()), QString::fromUtf8("kann nicht geöffnet werden"), true},
            {hexBlob("start.sh", "#!/bin/sh\necho\n"),
             QString::fromUtf8("aus Sicherheitsgründen nicht geöffnet"), true},
            {hexBlob("plan.xyz", "data"), QString::fromUtf8("kein Programm zum Öffnen"), false}};
        for (const Case& c : cases) {
            uitest::TestDatabase db;
            prepare(db, c.blobHex);
            // Only the third case has no program to open with, so only there is an open attempted;
            // the first two are refused before any open.
            db.ui.openResult = c.openerOk;
            QVERIFY(!openRow(db, [](TfrmOLE* w) {
                w->OleContainer1DblClick();
                w->BitBtn1->click();
            }));
            QCOMPARE(db.ui.messages.size(), 1);
            QVERIFY2(db.ui.messages[0].contains(c.message), qPrintable(db.ui.messages[0]));
            QCOMPARE(db.ui.opened.size(), c.openerOk ? 0 : 1);
            // toHex gives lower case, so lower(hex()) shows that the blob is byte for byte
            // unchanged.
            QCOMPARE(db.sql("SELECT lower(hex(Document)) FROM Documents"), c.blobHex);
            QCOMPARE(updates(db), QString());
        }
    }
};

QTEST_MAIN(DocumentWindowTest)
#include "qt_document_window.moc"
