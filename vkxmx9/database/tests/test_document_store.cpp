/*
 * Checks how documents are packed into and read back from a stored blob, and how a document is
 * copied to disk and vetted before it is opened. A blob made by `toBlob` reads back as a file with
 * its name and bytes. An empty blob reads as empty, and any other bytes read as legacy with no
 * content. `writePrivateCopy` writes into owner-only folders under a cleaned-up name.
 * `isOpenableType` decides on a media type that it also reports.
 */
#include "DocumentStore.h"

#include "tests/DatabaseTestSupport.h"

#include <QFileInfo>

TEST(DocumentBlob, StoresNameAndBytesAndKeepsOtherBlobsAsLegacy) {
    // The explicit length of 19 keeps the zero byte, which would otherwise end the literal: 9
    // bytes of "%PDF-1.4\n", 3 raw bytes and 7 of " binary".
    const QByteArray content("%PDF-1.4\n\x00\x01\xFF binary", 19);
    const QByteArray blob = StoredDocument::toBlob(QString::fromUtf8("Prüfbericht 7.pdf"), content);
    const StoredDocument doc = StoredDocument::fromBlob(blob);
    EXPECT_EQ(doc.kind, StoredDocument::Kind::File);
    EXPECT_EQ(doc.fileName, QString::fromUtf8("Prüfbericht 7.pdf"));
    EXPECT_EQ(doc.content, content);

    EXPECT_EQ(StoredDocument::fromBlob({}).kind, StoredDocument::Kind::Empty);
    // An embedded-object stream of an older version, our header cut short, and a name length past the end.
    QByteArray longName = blob.left(8);
    longName += QByteArray("\xFF\xFF\x00\x00", 4);
    longName += "abc";
    for (const QByteArray& other :
         {QByteArray("\x01\x05\x00\x00\x02\x00\x00\x00OLE", 11), blob.left(10), longName}) {
        const StoredDocument legacy = StoredDocument::fromBlob(other);
        EXPECT_EQ(legacy.kind, StoredDocument::Kind::Legacy);
        // A legacy result hands out no bytes, so nothing of an unreadable blob reaches the caller.
        EXPECT_TRUE(legacy.content.isEmpty());
    }
}

TEST(DocumentFiles, PrivateCopyIsOwnerOnlyAndNamedSafely) {
    dbtest::ensureApp();
    StoredDocument doc;
    doc.kind = StoredDocument::Kind::File;
    doc.content = "hello";
    struct Case {
        const char* name;
        const char* file;
    };
    // Every directory part, whether Unix or Windows, is dropped; a name left empty or only ".."
    // becomes "Dokument".
    for (const Case& c :
         {Case{"report.txt", "report.txt"}, Case{"../../etc/passwd", "passwd"},
          Case{"C:\\Temp\\brief.doc", "brief.doc"}, Case{"..", "Dokument"}, Case{"", "Dokument"}}) {
        doc.fileName = QString::fromUtf8(c.name);
        QString error;
        const QString path = DocumentFiles::writePrivateCopy(doc, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), QLatin1String(c.file));
        EXPECT_EQ(dbtest::fileBytes(path), QByteArray("hello"));
        EXPECT_EQ(dbtest::fileMode(path), 0600);
        // The folder holding the copy and the folder above it are both owner-only.
        EXPECT_EQ(dbtest::fileMode(QFileInfo(path).absolutePath()), 0700);
        EXPECT_EQ(dbtest::fileMode(QFileInfo(QFileInfo(path).absolutePath()).absolutePath()), 0700);
    }
    // Two copies of one name do not meet.
    doc.fileName = "same.txt";
    // Two copies under one name get different paths, so the second does not overwrite the first.
    EXPECT_NE(DocumentFiles::writePrivateCopy(doc, nullptr), DocumentFiles::writePrivateCopy(doc, nullptr));
}

TEST(DocumentFiles, OnlyDocumentKindsAreOpened) {
    dbtest::ensureApp();
    // The explicit length keeps the zero bytes of the zip header.
    const QByteArray zip("PK\x03\x04\x14\x00\x00\x00", 8);
    // The literal is split after "\x7F" because a hex escape would otherwise also take in the "E".
    const QByteArray elf("\x7F"
                         "ELF\x02\x01\x01",
                         7);
    struct Case {
        const char* name;
        QByteArray content;
        const char* type; // the type the decision is made on
        bool opened;
    };
    // The content decides over the name: a shell script named .txt and an ELF file named .pdf are
    // refused, while an empty .pdf is still opened. A macro-enabled .docm is refused although its
    // zip bytes match the .xlsx case.
    const Case cases[] = {
        // documents
        {"bericht.pdf", "%PDF-1.4\n", "application/pdf", true},
        {"foto.png", QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png", true},
        {"foto.JPG", QByteArray("\xFF\xD8\xFF\xE0", 4), "image/jpeg", true},
        {"notiz.txt", "Gasleitung geprüft\n", "text/plain", true},
        {"werte.csv", "a;b\n1;2\n", "text/csv", true},
        {"brief.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "application/msword", true},
        {"liste.xlsx", zip, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", true},
        {"text.odt", zip, "application/vnd.oasis.opendocument.text", true},
        {"antwort.eml", "From: a@b.de\nSubject: x\n\nText\n", "message/rfc822", true},
        {"leer.pdf", "", "application/pdf", true},
        {"ohne-endung", "nur Text\n", "text/plain", true},
        // installers and packages
        {"update.deb", "!<arch>\ndebian-binary   ", "application/vnd.debian.binary-package", false},
        {"update.rpm", QByteArray("\xED\xAB\xEE\xDB", 4), "application/x-rpm", false},
        {"tool.snap", "hsqs", "application/vnd.snap", false},
        {"app.flatpakref", "[Flatpak Ref]\nName=x\n", "application/vnd.flatpak.ref", false},
        // pages and scripts a browser or interpreter would run
        {"seite.html", "<html><script>x()</script></html>", "text/html", false},
        {"bild.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml", false},
        {"makro.vbs", "MsgBox 1\n", "text/vbscript", false},
        {"run.sh", "echo hi\n", "application/x-shellscript", false},
        {"app.desktop", "[Desktop Entry]\nExec=xterm\n", "application/x-desktop", false},
        {"setup.exe", "MZ\x90", "application/x-ms-dos-executable", false},
        {"makro.docm", zip, "application/vnd.ms-word.document.macroEnabled.12", false},
        // a program or script under a document's name
        {"notes.txt", "#!/bin/sh\nrm -rf ~\n", "application/x-shellscript", false},
        {"bericht.pdf", elf, "application/x-executable", false},
        {"tool", elf, "application/x-executable", false},
    };
    for (const Case& c : cases) {
        QString type;
        EXPECT_EQ(DocumentFiles::isOpenableType(QString::fromUtf8(c.name), c.content, &type), c.opened)
            << c.name;
        // The detected type is reported for refused files too, so the caller can say what was
        // found.
        EXPECT_EQ(type, QLatin1String(c.type)) << c.name;
    }
}
