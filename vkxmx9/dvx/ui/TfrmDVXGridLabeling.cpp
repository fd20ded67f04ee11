/*
 * Edits the column titles of a DVX grid and stores them as one blob in the Design table.
 * setLabelingDataSet must run before FormShow, which fills the list from the stored fields. Both
 * saving paths go through storeRow, which updates the Design row of that name or inserts one with
 * a new GUID, and throws DatabaseError on a failed query; the callers show that as a message.
 */
#include "TfrmDVXGridLabeling.h"

#include <PreparedSaves.h>

#include "DatabaseError.h"
#include "MemTable.h"
#include "RegularFile.h"
#include "TFrmDVX_Datenmodul.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableWidget>

TfrmDVXGridLabeling::TfrmDVXGridLabeling(TFrmDVX_Datenmodul& dm, QWidget* parent)
    : CaptionListDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmDVXGridLabeling"));
}

void TfrmDVXGridLabeling::setLabelingDataSet(const MemTable& table) {
    m_fields.clear();
    for (const FieldDef& f : table.fields())
        m_fields << FieldCaptions::Entry{f.name, f.displayName()};
}

void TfrmDVXGridLabeling::setLabelingDataSet(const QSqlQueryModel& model) {
    m_fields.clear();
    const QSqlRecord record = model.record();
    for (int i = 0; i < record.count(); ++i)
        m_fields << FieldCaptions::Entry{record.fieldName(i),
                                         model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()};
}

void TfrmDVXGridLabeling::FormShow() {
    // Device is set only here; the row name in BitBtn2Click and the file filter of the load depend
    // on it.
    Device = QString::number(m_dm.CurrentDeviceType());
    setWindowTitle(m_dm.CurrentDeviceName());
    fillList(m_fields);
}

void TfrmDVXGridLabeling::storeRow(const QString& rowName, const QByteArray& data) {
    QSqlQuery q(m_dm.connection());
    // Checked first, because the query text and the number of bound values (two for UPDATE, three
    // for INSERT) follow from it.
    const bool present = FieldCaptions::readRow(m_dm.connection(), rowName).has_value();
    q.prepare(present ? QStringLiteral("UPDATE Design SET Data = ? WHERE Name = ?")
                      : QStringLiteral("INSERT INTO Design (Data, Name, ID) VALUES (?, ?, ?)"));
    q.addBindValue(data);
    q.addBindValue(rowName);
    if (!present)
        q.addBindValue(TFrmDVX_Datenmodul::newGuid());
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
}

void TfrmDVXGridLabeling::BitBtn2Click() {
    try {
        // The row name joins device type and grid, e.g. type 12 with Zusatz "Results" gives
        // "12Results_FIELDS".
        storeRow(Device + Zusatz + QStringLiteral("_FIELDS"), FieldCaptions::encode(listEntries()));
    } catch (const DatabaseError& e) {
        if (m_dm.ui())
            m_dm.ui()->showMessage(PreparedSaves::shownError(e.message()));
        // On failure the dialog stays open, keeping the edits.
        return;
    }
    accept();
}

void TfrmDVXGridLabeling::Bt_LoadFromFileClick() {
    if (!m_dm.ui())
        return;
    const QString path =
        m_dm.ui()->openFileName(Bt_LoadFromFile->text(), QStringLiteral("CDT (%1.CDT)").arg(Device));
    if (path.isEmpty())
        return;
    // The titles shown now stand for fields the file gives no title.
    QHash<QString, QString> shown;
    for (const auto& [field, caption] : listEntries())
        shown.insert(field, caption);
    ValueListEditor1->setRowCount(0);
    // Only a regular file of a caption file's size: a link to a device or a named pipe is refused unread.
    QString error;
    const std::optional<QByteArray> read = RegularFile::read(path, FieldCaptions::MaxCaptionFileSize, &error);
    if (!read) {
        m_dm.ui()->showMessage(error);
        return;
    }
    const QByteArray bytes = FieldCaptions::withCrLfLines(*read);
    const QString base = QFileInfo(path).fileName();
    try {
        // The row name drops the file name's last four characters, e.g. "12Results.CDT" becomes
        // "12Results_FIELDS"; the stored bytes have CR LF line ends.
        storeRow(base.left(base.size() - 4) + QStringLiteral("_FIELDS"), bytes);
    } catch (const DatabaseError& e) {
        m_dm.ui()->showMessage(PreparedSaves::shownError(e.message()));
        return;
    }
    // Each field with the file's title when it gives one (the first line of a field decides), else the title
    // it has now.
    QString text = QString::fromUtf8(bytes);
    // A leading byte order mark would otherwise become part of the first field name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QHash<QString, QString> fromFile;
    QSet<QString> decided;
    for (const auto& [field, caption] : FieldCaptions::parseLines(text)) {
        // Later lines of a field already seen are skipped, even when its first line gave an empty
        // title.
        if (decided.contains(field))
            continue;
        decided.insert(field);
        if (!caption.isEmpty())
            fromFile.insert(field, caption);
    }
    QList<FieldCaptions::Entry> entries;
    // The fields and their order come from the data set, not the file: a field only in the file is
    // dropped. A title is looked up in the file first, then in the list shown before, then in the
    // data set.
    for (const auto& [field, caption] : std::as_const(m_fields))
        entries << FieldCaptions::Entry{field, fromFile.value(field, shown.value(field, caption))};
    fillList(entries);
}
