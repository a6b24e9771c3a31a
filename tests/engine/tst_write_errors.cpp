/*
 * Checks how system error codes map to WriteError, with one table for both families of codes. The
 * windows flag of a row picks the function that gets its code. The errno rows also go through
 * std::error_code, which must lead to the same answer.
 */
#include "platform/write_errors.h"

#include <QTest>

#include <cerrno>

Q_DECLARE_METATYPE(WriteError)

// A refused write is told by the system's code, never by its words.
class TestWriteErrors : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
};

void TestWriteErrors::codes_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<int>("code");
    QTest::addColumn<WriteError>("error");
    QTest::newRow("EROFS") << false << EROFS << WriteError::ReadOnlyVolume;
    QTest::newRow("EACCES") << false << EACCES << WriteError::NoPermission;
    QTest::newRow("EPERM") << false << EPERM << WriteError::NoPermission;
    QTest::newRow("ENAMETOOLONG") << false << ENAMETOOLONG << WriteError::NameTooLong;
    QTest::newRow("ENOSPC") << false << ENOSPC << WriteError::DiskFull;
    // A code with no kind of its own must come out as Other, here and in the sharing violation
    // row.
    QTest::newRow("EEXIST") << false << EEXIST << WriteError::Other;
    // Win32 codes stand as plain numbers, so these rows need no Windows header.
    QTest::newRow("ERROR_WRITE_PROTECT") << true << 19 << WriteError::ReadOnlyVolume;
    QTest::newRow("ERROR_ACCESS_DENIED") << true << 5 << WriteError::NoPermission;
    QTest::newRow("ERROR_FILENAME_EXCED_RANGE") << true << 206 << WriteError::NameTooLong;
    QTest::newRow("ERROR_DISK_FULL") << true << 112 << WriteError::DiskFull;
    QTest::newRow("ERROR_HANDLE_DISK_FULL") << true << 39 << WriteError::DiskFull;
    QTest::newRow("ERROR_DISK_QUOTA_EXCEEDED") << true << 1295 << WriteError::DiskFull;
    QTest::newRow("ERROR_SHARING_VIOLATION") << true << 32 << WriteError::Other;
}

void TestWriteErrors::codes()
{
    QFETCH(bool, windows);
    QFETCH(int, code);
    QTEST(windows ? write_error_of_win32(quint32(code)) : write_error_of_errno(code), "error");
    // std::errc takes errno numbers; a Win32 code such as 5 would name a different error there.
    if (!windows)
        QTEST(write_error_of(std::make_error_code(std::errc(code))), "error");
}

QTEST_APPLESS_MAIN(TestWriteErrors)
#include "tst_write_errors.moc"
