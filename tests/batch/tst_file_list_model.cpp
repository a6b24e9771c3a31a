/*
 * Drives the list model through additions, removals and state changes, then reads it back through
 * its rows, ids and displayed text. A model tester is attached to each fresh model before the
 * first row arrives, so the signals of every later change are checked too, and a breach fails the
 * running test. One test feeds sets of rows to a removal and checks what stays; the other runs a
 * single sequence in which each step relies on the rows left by the one before.
 */
#include "list/file_list_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

// The list's model as views see it: every change checked by Qt's own model tester.
class TestFileListModel : public QObject
{
    Q_OBJECT

private slots:
    void removing_rows_data();
    void removing_rows();
    void changes_while_rows_come_and_go();
};

void TestFileListModel::removing_rows_data()
{
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("a single row") << QList<int>{2} << QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s};
    QTest::newRow("a run") << QList<int>{1, 2, 3} << QStringList{u"a"_s, u"e"_s, u"f"_s};
    // Without order and repeat these are rows 0, 1, 4 and 5, so c and d stay.
    QTest::newRow("two runs, unordered, with a repeat")
        << QList<int>{4, 0, 5, 1, 4} << QStringList{u"c"_s, u"d"_s};
    QTest::newRow("the first and the last") << QList<int>{0, 5} << QStringList{u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    QTest::newRow("everything") << QList<int>{5, 4, 3, 2, 1, 0} << QStringList();
    QTest::newRow("nothing") << QList<int>{} << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
}

void TestFileListModel::removing_rows()
{
    QFETCH(QList<int>, removed);
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.append({u"/v/a.mp4"_s, u"/v/b.mp4"_s, u"/v/c.mp4"_s, u"/v/d.mp4"_s, u"/v/e.mp4"_s, u"/v/f.mp4"_s});
    QList<ItemId> ids;
    // Taken before the removal, so that ids[n] still names the row that began at n.
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.id_at(row);

    model.remove_rows(removed);
    QStringList left;
    for (int row = 0; row < model.rowCount(); ++row) {
        left << model.index(row, FileListModel::ColName).data().toString().section(u'.', 0, 0);
        // Each row that stays keeps its id.
        QCOMPARE(model.row_of(model.id_at(row)), row);
        // The letter gives the starting row: "d" is 3 past "a", so its id must still be ids[3].
        QCOMPARE(model.id_at(row), ids[int(left.last().front().unicode() - u'a')]);
    }
    QTEST(left, "left");
    for (const int row : removed)
        QCOMPARE(model.row_of(ids[row]), -1);
}

void TestFileListModel::changes_while_rows_come_and_go()
{
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.append({u"/v/a.mp4"_s, u"/v/b.mp4"_s});
    model.set_probe_result(0, ProbeResult{12.5, 640, 360, 1000, {}, {}});
    model.set_probe_result(1, std::nullopt);
    QVERIFY(model.unreadable(1));
    model.set_state(0, {ItemPhase::Converting, 50.0});
    QCOMPARE(model.index(0, FileListModel::ColStatus).data().toString(), u"转码中 50%"_s);
    model.set_state(0, {ItemPhase::Failed});
    QVERIFY(model.failed_state(0));
    model.append({u"/v/c.mp4"_s});
    model.reset_statuses();
    QVERIFY(!model.failed_state(0));
    // Takes out b, so c moves up from row 2 to row 1 and the next state lands on it.
    model.remove_rows({1});
    model.set_state(1, {ItemPhase::Done});
    QVERIFY(model.finished(1));
    QCOMPARE(model.index(1, FileListModel::ColStatus).data().toString(), u"完成"_s);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // With no rows left, a change signalled for a row here would reach the tester.
    model.reset_statuses();
}

QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_file_list_model.moc"
