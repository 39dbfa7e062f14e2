#include "BigShow.h"
#include "MainForm.h"
#include "QtPrompter.h"
#include "SampleSettings.h"
#include "ScriptedPrompter.h"
#include "Setup.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

// Renders the main window, the settings dialog, the read-out window and a message box to PNG files
// in the build folder, so their look can be checked by eye against the layout they are meant to
// have.
class TestWindowShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        pinCLocale();
        WindowLook::installFontSubstitutes();
        Prompter::setCurrent(&m_prompter);
    }

    void shots()
    {
        TempProgramFolder folder;
        TongYongBianLiang::instance().reset();
        const QString out = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("window-shots"));
        QVERIFY(QDir().mkpath(out));

        // Without Config.set the start-up asks, and OK opens the dialog over a hidden main window.
        m_prompter.answer(Prompter::Answer::Ok);
        MainForm form;
        form.setProgramEnder([] {});
        form.LoadMe();
        form.show();
        form.ShowDigit(6);
        form.Label2(6)->setText(QString::fromUtf8("已联机"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage main = form.grab().toImage();
        QCOMPARE(main.size(), QSize(792, 536));
        QVERIFY(main.save(out + QStringLiteral("/MainForm.png")));

        Setup *setup = Setup::existing();
        QVERIFY(setup);
        QVERIFY(QTest::qWaitForWindowExposed(setup));
        const QImage dialog = setup->grab().toImage();
        QVERIFY(dialog.save(out + QStringLiteral("/Setup.png")));
        setup->Label1()->setText(QStringLiteral("2"));
        setup->Label1()->show();
        QVERIFY(setup->grab().toImage().save(out + QStringLiteral("/Setup-countdown.png")));

        BigShow *big = BigShow::instance();
        big->setCaption(QStringLiteral("123.45"));
        big->show();
        QVERIFY(QTest::qWaitForWindowExposed(big));
        QVERIFY(big->grab().toImage().save(out + QStringLiteral("/BigShow.png")));
        big->close();
        delete setup;

        // The dialog again, over settings with a custom model for balance 3.
        QVERIFY(consistentConfig().write());
        QVERIFY(customOfBalance3().write(3));
        Setup filled;
        filled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&filled));
        QVERIFY(filled.grab().toImage().save(out + QStringLiteral("/Setup-filled.png")));
        // A message box whose title is longer than its text.
        Prompter::Message message;
        message.title = QString::fromUtf8("设定电子天平接口（RS232）参数");
        message.text = QString::fromUtf8("未能与天平联机");
        const std::unique_ptr<QMessageBox> box = QtPrompter::messageBox(message, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(box->grab().toImage().save(out + QStringLiteral("/MessageBox.png")));
        qInfo("window pictures in %s", qPrintable(out));
    }

private:
    ScriptedPrompter m_prompter;
};

QTEST_MAIN(TestWindowShots)
#include "tst_windowshots.moc"
