#include "DocumentStore.h"

#include "tests/DatabaseTestSupport.h"

#include <QFileInfo>

TEST(DocumentBlob, StoresNameAndBytesAndKeepsOtherBlobsAsLegacy) {
    const QByteArray content("%PDF-1.4\n\x00\x01\xFF binary", 22);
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
        EXPECT_EQ(dbtest::fileMode(QFileInfo(path).absolutePath()), 0700);
        EXPECT_EQ(dbtest::fileMode(QFileInfo(QFileInfo(path).absolutePath()).absolutePath()), 0700);
    }
    // Two copies of one name do not meet.
    doc.fileName = "same.txt";
    EXPECT_NE(DocumentFiles::writePrivateCopy(doc, nullptr), DocumentFiles::writePrivateCopy(doc, nullptr));
}

TEST(DocumentFiles, ProgramsAndLaunchersAreRecognised) {
    dbtest::ensureApp();
    EXPECT_TRUE(DocumentFiles::isExecutableType("run.sh", "echo hi\n"));
    EXPECT_TRUE(DocumentFiles::isExecutableType("notes.txt", "#!/bin/sh\nrm -rf ~\n"));
    EXPECT_TRUE(DocumentFiles::isExecutableType("app.desktop", "[Desktop Entry]\nExec=xterm\n"));
    EXPECT_TRUE(DocumentFiles::isExecutableType("setup.exe", "MZ\x90\x00"));
    EXPECT_TRUE(DocumentFiles::isExecutableType("tool", QByteArray("\x7F"
                                                                   "ELF\x02\x01\x01",
                                                                   7)));
    EXPECT_FALSE(DocumentFiles::isExecutableType("bericht.pdf", "%PDF-1.4\n"));
    EXPECT_FALSE(DocumentFiles::isExecutableType("foto.png", QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(DocumentFiles::isExecutableType("notiz.txt", "Gasleitung geprüft\n"));
}
