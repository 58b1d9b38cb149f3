/*
 * Runs one plain comparison under Qt Test, without an application object.
 */
#include <QTest>

class tst_check : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compares() { QCOMPARE(1 + 1, 2); }
};

QTEST_APPLESS_MAIN(tst_check)
#include "tst_check.moc"
