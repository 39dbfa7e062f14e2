#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// tools/window-shots writes a picture of every window, each at the window's own size.
class TestWindowShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPicture()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("shots"));
        QProcess tool;
        tool.start(QStringLiteral(WINDOW_SHOTS), {out});
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                 tool.readAllStandardError().constData());

        const QList<std::pair<const char *, QSize>> fixed = {
                {"MainForm.png", {792, 536}},         {"Setup.png", {649, 316}},
                {"Setup-countdown.png", {649, 316}},  {"Setup-filled.png", {649, 316}},
                {"BigShow.png", {248, 53}},           {"Sheet-HanShuiLiang.png", {536, 564}},
                {"Sheet-YeXian.png", {536, 564}},     {"Sheet-SuXian.png", {536, 564}},
                {"Sheet-Midu.png", {536, 564}},       {"Sheet-BiZhong.png", {536, 564}},
                {"Sheet-YeSuLianHe.png", {536, 564}},
        };
        QStringList expected;
        for (const auto &[name, size] : fixed) {
            const QString path = QDir(out).filePath(QLatin1String(name));
            const QImage image(path);
            QVERIFY2(!image.isNull(), name);
            if (QLatin1String(name).startsWith(QLatin1String("Sheet-"))) {
                // A sheet is its client area and the height of its menu bar above it.
                QCOMPARE(image.width(), size.width());
                QVERIFY2(image.height() > size.height() && image.height() < size.height() + 60,
                         name);
            } else {
                QCOMPARE(image.size(), size);
            }
            expected << QLatin1String(name);
        }
        const QImage box(QDir(out).filePath(QStringLiteral("MessageBox.png")));
        QVERIFY(!box.isNull());
        QVERIFY(box.width() > 100 && box.height() > 50);
        expected << QStringLiteral("MessageBox.png");
        expected.sort();
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowShots)
#include "tst_windowshots.moc"
