#include "CatalogueFiles.h"
#include "CatalogueGrid.h"
#include "Command.h"
#include "RestoreDataBaseForm.h"
#include "SelectGongCheng.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"
#include "WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Answer = Prompter::Answer;

// The restore window now open, if any.
RestoreDataBaseForm *openRestoreWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<RestoreDataBaseForm *>(w); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// Every file of the program folder with its bytes.
QMap<QString, QByteArray> contents(const TempProgramFolder &folder)
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        files.insert(name, folder.bytes(name));
    return files;
}

// Distinct data file contents for each kind: a project numbered after the kind and a tag.
QByteArray kindFile(int kind, const char *tag, int samples = 1)
{
    const TestKindInfo &info = TestKinds::kind(kind);
    return kindDataFile(info.testKind,
                        {{QStringLiteral("%1-%2").arg(info.dataFileBase, u(tag)), samples}});
}
} // namespace

// The restore window: its boxes, which kinds it offers, the restore of the ticked kinds, a
// failed copy, and the windows it disables while it is open.
class TestRestoreDataBaseForm : public QObject
{
    Q_OBJECT

private:
    TempProgramFolder &folder() { return m_fixture.folder(); }

    // A window on its own, shown and prepared, that counts what it does to the windows around.
    RestoreDataBaseForm *make()
    {
        RestoreDataBaseForm::Hooks hooks;
        hooks.refreshSelection = [this] {
            ++m_refreshes;
        };
        hooks.enableWindows = [this] {
            ++m_enables;
        };
        m_form = new RestoreDataBaseForm(hooks);
        m_form->show();
        m_form->ChuShiHua();
        return m_form;
    }

    void putSnapshots(const QList<int> &kinds)
    {
        for (const int kind : kinds)
            folder().put(TestKinds::kind(kind).snapshotFile, kindFile(kind, "snapshot", 2));
    }

    void tick(int box) { QTest::mouseClick(m_form->Check1(box), Qt::LeftButton); }
    void clickRestore() { QTest::mouseClick(m_form->Command1(), Qt::LeftButton); }

    WindowFixture m_fixture;
    QPointer<RestoreDataBaseForm> m_form;
    int m_refreshes = 0;
    int m_enables = 0;

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_refreshes = 0;
        m_enables = 0;
    }

    void cleanup()
    {
        delete m_form;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<RestoreDataBaseForm *>(w))
                delete w;
        }
        m_fixture.cleanup();
    }

    void layout()
    {
        make();
        QCOMPARE(m_form->windowTitle(), u("恢复备份数据库"));
        QCOMPARE(m_form->size(), QSize(212, 94));
        QVERIFY(m_form->isWindow());
        QCOMPARE(m_form->parentWidget(), nullptr);
        QCOMPARE(m_form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(192, 255, 255));
        const QStringList captions = {"比重", "密度", "液塑联合", "含水率", "液限", "塑限"};
        const QList<QRect> places = {WindowLook::twipsRect(240, 120, 735, 300),
                                     WindowLook::twipsRect(1080, 120, 735, 300),
                                     WindowLook::twipsRect(1920, 120, 1215, 300),
                                     WindowLook::twipsRect(1920, 480, 975, 300),
                                     WindowLook::twipsRect(240, 480, 735, 300),
                                     WindowLook::twipsRect(1080, 480, 735, 300)};
        for (int i = 0; i < 6; ++i) {
            QCheckBox *box = m_form->Check1(i);
            QCOMPARE(box->objectName(), QStringLiteral("Check1_%1").arg(i));
            QCOMPARE(box->text(), captions.at(i));
            QCOMPARE(box->geometry(), places.at(i));
            QCOMPARE(box->font().pointSizeF(), 10.5);
        }
        QCOMPARE(m_form->Command1()->caption(), u("恢复备份数据"));
        QCOMPARE(m_form->Command1()->geometry(), WindowLook::twipsRect(720, 960, 1815, 375));
    }

    void boxKinds_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("dataFile");
        QTest::newRow("比重") << 0 << "Backup.BZ"
                              << "WBZSJ.KU";
        QTest::newRow("密度") << 1 << "Backup.MD"
                              << "WMDSJ.KU";
        QTest::newRow("液塑联合") << 2 << "Backup.LH"
                                  << "WLHSJ.KU";
        QTest::newRow("含水率") << 3 << "Backup.HSL"
                                << "WHSSJ.KU";
        QTest::newRow("液限") << 4 << "Backup.YX"
                              << "WYXSJ.KU";
        QTest::newRow("塑限") << 5 << "Backup.SX"
                              << "WSXSJ.KU";
    }

    // Each box restores its own kind's data file from its own snapshot, and only that.
    void boxKinds()
    {
        QFETCH(int, box);
        QFETCH(QString, snapshot);
        QFETCH(QString, dataFile);
        QCOMPARE(RestoreDataBaseForm::kindOfBox(box).snapshotFile, snapshot);
        QCOMPARE(RestoreDataBaseForm::kindOfBox(box).dataFile(), dataFile);

        for (int kind = 0; kind < TestKinds::Count; ++kind) {
            const TestKindInfo &info = TestKinds::kind(kind);
            folder().put(info.dataFile(), kindFile(kind, "now"));
            folder().put(info.snapshotFile, kindFile(kind, "snapshot", 3));
        }
        const QMap<QString, QByteArray> before = contents(folder());
        make();
        tick(box);
        m_fixture.prompter.answer(Answer::Ok);
        clickRestore();
        QMap<QString, QByteArray> expected = before;
        expected[dataFile] = before.value(snapshot);
        QCOMPARE(contents(folder()), expected);
    }

    void offeredKinds_data()
    {
        QTest::addColumn<QList<int>>("snapshots"); // kind numbers
        QTest::addColumn<QList<bool>>("enabled");  // by box
        QTest::newRow("none") << QList<int>{} << QList<bool>(6, false);
        QTest::newRow("water content only")
                << QList<int>{0} << QList<bool>{false, false, false, true, false, false};
        QTest::newRow("specific gravity and combined")
                << QList<int>{4, 5} << QList<bool>{true, false, true, false, false, false};
        QTest::newRow("all six") << QList<int>{0, 1, 2, 3, 4, 5} << QList<bool>(6, true);
    }

    // Only kinds with a snapshot can be ticked; all boxes start unticked, every time the window
    // is prepared.
    void offeredKinds()
    {
        QFETCH(QList<int>, snapshots);
        QFETCH(QList<bool>, enabled);
        putSnapshots(snapshots);
        // A data file without a snapshot offers nothing.
        folder().put(TestKinds::kind(3).dataFile(), kindFile(3, "now"));
        make();
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(m_form->Check1(i)->isEnabled(), enabled.at(i));
            QVERIFY(!m_form->Check1(i)->isChecked());
            tick(i);
            QCOMPARE(m_form->Check1(i)->isChecked(), enabled.at(i));
        }
        m_form->ChuShiHua();
        for (int i = 0; i < 6; ++i)
            QVERIFY(!m_form->Check1(i)->isChecked());
    }

    // Ticking "密度" and "液限" restores the density file over its newer content and recreates the
    // missing liquid-limit file, each byte for byte as its snapshot, with a message each; then
    // the window closes and enables the windows around it.
    void restoreTicked()
    {
        putSnapshots({1, 3});
        const QByteArray waterContent = kindFile(0, "now");
        folder().put(QStringLiteral("WHSSJ.KU"), waterContent);
        folder().put(QStringLiteral("WMDSJ.KU"), kindFile(3, "newer", 4));
        putSnapshots({0});
        make();
        tick(1);
        tick(4);
        QVERIFY(!m_form->Check1(3)->isChecked());
        m_fixture.prompter.answer(Answer::Ok);
        m_fixture.prompter.answer(Answer::Ok);
        clickRestore();

        QCOMPARE(folder().bytes(QStringLiteral("WMDSJ.KU")), folder().bytes("Backup.MD"));
        QCOMPARE(folder().bytes(QStringLiteral("WYXSJ.KU")), folder().bytes("Backup.YX"));
        QCOMPARE(folder().bytes(QStringLiteral("WMDSJ.KU")), kindFile(3, "snapshot", 2));
        QCOMPARE(folder().bytes(QStringLiteral("WYXSJ.KU")), kindFile(1, "snapshot", 2));
        // The unticked kind keeps its newer file.
        QCOMPARE(folder().bytes(QStringLiteral("WHSSJ.KU")), waterContent);

        const QList<Prompter::Message> &asked = m_fixture.prompter.asked();
        QCOMPARE(asked.size(), 2);
        for (const Prompter::Message &message : asked) {
            QCOMPARE(message.title, u("提示"));
            QCOMPARE(message.text, u("数据已恢复"));
            QCOMPARE(message.buttons, Prompter::Buttons::Ok);
            QCOMPARE(message.icon, Prompter::Icon::None);
        }
        QCOMPARE(m_refreshes, 2);
        QCOMPARE(m_enables, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    }

    // With no box ticked the button does nothing and the window stays open.
    void nothingTicked()
    {
        putSnapshots({0, 1, 2, 3, 4, 5});
        const QMap<QString, QByteArray> before = contents(folder());
        make();
        clickRestore();
        QCOMPARE(contents(folder()), before);
        QVERIFY(m_fixture.prompter.asked().isEmpty());
        QCOMPARE(m_refreshes, 0);
        QCOMPARE(m_enables, 0);
        QVERIFY(m_form && m_form->isVisible());
    }

    // The close box enables the windows around again and restores nothing.
    void closeBox()
    {
        putSnapshots({0});
        folder().put(QStringLiteral("WHSSJ.KU"), kindFile(0, "now"));
        make();
        tick(3);
        QVERIFY(m_form->close());
        QCOMPARE(m_enables, 1);
        QCOMPARE(folder().bytes(QStringLiteral("WHSSJ.KU")), kindFile(0, "now"));
        QVERIFY(m_fixture.prompter.asked().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    }

    void failedCopy_data()
    {
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("dataPresent");
        QTest::newRow("open") << AtomicFile::Step::Open << EIO << true;
        QTest::newRow("write, disk full") << AtomicFile::Step::Write << ENOSPC << true;
        QTest::newRow("flush to disk") << AtomicFile::Step::Sync << EIO << true;
        QTest::newRow("rename") << AtomicFile::Step::Rename << EIO << true;
        QTest::newRow("write, no data file") << AtomicFile::Step::Write << ENOSPC << false;
    }

    // A copy that fails says so instead of "数据已恢复", keeps the data file byte for byte (or
    // absent, as it was), leaves nothing beside it, and the window stays open.
    void failedCopy()
    {
        QFETCH(AtomicFile::Step, step);
        QFETCH(int, error);
        QFETCH(bool, dataPresent);
        putSnapshots({0});
        if (dataPresent)
            folder().put(QStringLiteral("WHSSJ.KU"), kindFile(0, "now", 3));
        const QMap<QString, QByteArray> before = contents(folder());
        make();
        tick(3);
        m_fixture.prompter.answer(Answer::Ok);
        {
            const FailingWrite failing(step, folder().file(QStringLiteral("WHSSJ.KU")), error);
            clickRestore();
            QCOMPARE(failing.failures(), 1);
        }
        QCOMPARE(contents(folder()), before);
        QCOMPARE(folder().exists(QStringLiteral("WHSSJ.KU")), dataPresent);

        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message message = m_fixture.prompter.asked().first();
        QCOMPARE(message.title, u("提示"));
        QVERIFY2(message.text.startsWith(u("含水率数据未能恢复：\r\n")), qPrintable(message.text));
        QVERIFY2(message.text.contains(qt_error_string(error)), qPrintable(message.text));
        QVERIFY(!message.text.contains(u("数据已恢复")));
        QCOMPARE(m_enables, 0);
        QVERIFY(m_form && m_form->isVisible());
        QVERIFY(m_form->Check1(3)->isChecked());
    }

    // Only the flush of the folder after the rename failed: the data file is restored, and the
    // message says so with the doubt about its lasting; the window closes as after a restore.
    void unconfirmedRestore()
    {
        putSnapshots({0});
        folder().put(QStringLiteral("WHSSJ.KU"), kindFile(0, "now", 3));
        make();
        tick(3);
        m_fixture.prompter.answer(Answer::Ok);
        {
            const FailingWrite failing(AtomicFile::Step::FolderSync,
                                       folder().file(QStringLiteral("WHSSJ.KU")), EIO);
            clickRestore();
            QCOMPARE(failing.failures(), 1);
        }
        QCOMPARE(folder().bytes(QStringLiteral("WHSSJ.KU")), folder().bytes("Backup.HSL"));
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message message = m_fixture.prompter.asked().first();
        QCOMPARE(message.title, u("提示"));
        QVERIFY2(message.text.startsWith(u("数据已恢复，但无法确认数据已存入磁盘：\r\n")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(qt_error_string(EIO)), qPrintable(message.text));
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(m_enables, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    }

    // A snapshot removed while the window is open: that kind is reported and keeps its file, the
    // next ticked kind is restored, and the window closes.
    void snapshotGoneWhileOpen()
    {
        putSnapshots({1, 3});
        folder().put(QStringLiteral("WMDSJ.KU"), kindFile(3, "now"));
        folder().put(QStringLiteral("WYXSJ.KU"), kindFile(1, "now"));
        make();
        tick(1);
        tick(4);
        QVERIFY(QFile::remove(folder().file(QStringLiteral("Backup.MD"))));
        m_fixture.prompter.answer(Answer::Ok);
        m_fixture.prompter.answer(Answer::Ok);
        clickRestore();
        QCOMPARE(folder().bytes(QStringLiteral("WMDSJ.KU")), kindFile(3, "now"));
        QCOMPARE(folder().bytes(QStringLiteral("WYXSJ.KU")), kindFile(1, "snapshot", 2));
        const QList<Prompter::Message> &asked = m_fixture.prompter.asked();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.at(0).text.startsWith(u("密度数据未能恢复：\r\n")),
                 qPrintable(asked.at(0).text));
        QVERIFY2(asked.at(0).text.contains(u("Backup.MD")), qPrintable(asked.at(0).text));
        QCOMPARE(asked.at(1).text, u("数据已恢复"));
        QCOMPARE(m_enables, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    }

    // Opened by a double click on the project selection window's background: that window and the
    // main window are disabled while it is open; a restore of the selection's own kind shows the
    // restored catalogue there, and closing enables both windows again.
    void fromProjectSelection()
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        QWidget mainWindow;
        mainWindow.show();
        std::unique_ptr<SelectGongCheng> selection;
        SelectGongCheng::Hooks hooks;
        hooks.openRestoreWindow = [&] {
            RestoreDataBaseForm::open(
                    *selection, [&mainWindow](bool enabled) { mainWindow.setEnabled(enabled); });
        };
        selection = std::make_unique<SelectGongCheng>(hooks);

        folder().put(QStringLiteral("WHSSJ.KU"), kindDataFile(u("含水率"), {{u("A")}}));
        const QByteArray snapshot = kindDataFile(u("含水率"), {{u("A")}, {u("B"), 2}});
        folder().put(QStringLiteral("Backup.HSL"), snapshot);
        state.TestKind = u("含水率");
        selection->open();
        QCOMPARE(selection->Grid()->rowCount(), 2);

        QTest::mouseDClick(selection.get(), Qt::LeftButton, {},
                           WindowLook::twipsRect(3000, 150, 100, 100).center());
        m_form = openRestoreWindow();
        QVERIFY(m_form);
        QVERIFY(!selection->isEnabled());
        QVERIFY(!mainWindow.isEnabled());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_form->frameGeometry().center(), screen.center());
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(m_form->Check1(i)->isEnabled(), i == 3);
            QVERIFY(!m_form->Check1(i)->isChecked());
        }

        tick(3);
        m_fixture.prompter.answer(Answer::Ok);
        clickRestore();
        QCOMPARE(folder().bytes(QStringLiteral("WHSSJ.KU")), snapshot);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QCOMPARE(m_fixture.prompter.asked().first().text, u("数据已恢复"));
        QCOMPARE(selection->Grid()->rowCount(), 3);
        QCOMPARE(selection->Grid()->text(2, 1), u("B"));
        QVERIFY(selection->isEnabled());
        QVERIFY(mainWindow.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);

        // Opened again and closed by its close box: both windows are enabled again.
        QTest::mouseDClick(selection.get(), Qt::LeftButton, {},
                           WindowLook::twipsRect(3000, 150, 100, 100).center());
        m_form = openRestoreWindow();
        QVERIFY(m_form);
        QVERIFY(!selection->isEnabled());
        QVERIFY(!mainWindow.isEnabled());
        QVERIFY(m_form->close());
        QVERIFY(selection->isEnabled());
        QVERIFY(mainWindow.isEnabled());
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
    }
};

QTEST_MAIN(TestRestoreDataBaseForm)
#include "tst_restoredatabaseform.moc"
