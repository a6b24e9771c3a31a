#pragma once

#include <QByteArray>
#include <QStringList>

// Splits a byte stream into UTF-8 lines ending at LF, CR or CR LF; a partial last line
// waits for more bytes or for finish(), which hands it over too.
class LineSplitter
{
public:
    QStringList push(const QByteArray &bytes);
    QStringList finish();

private:
    QByteArray m_pending;
};
