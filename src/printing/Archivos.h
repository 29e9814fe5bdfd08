#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace rpt::archivos {
QByteArray gif(const QImage& img);                        // GIF89a, 256 colours
QByteArray ods(const QList<QList<QStringList>>& hojas);   // OpenDocument spreadsheet
QByteArray xlsx(const QList<QList<QStringList>>& hojas);  // Office Open XML workbook
QByteArray dbf(const QList<QStringList>& filas);          // dBase III table of text fields
// A ZIP archive of the entries (name, contents) as given, stored uncompressed, names in
// UTF-8: the container of the spreadsheets and of any bundle of files handed over as one.
QByteArray zip(const QList<QPair<QString, QByteArray>>& entradas);
}  // namespace rpt::archivos
