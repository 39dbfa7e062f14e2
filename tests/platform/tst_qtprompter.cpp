#include "ProgramIcon.h"
#include "QtPrompter.h"
#include "TestSupport.h"
#include "WindowLanguage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <memory>

// The running program's message boxes: their width against their title, their icon, and the
// answer of the button pressed.
class TestQtPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void titleIsShownWhole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("long title, short text")
                << QString::fromUtf8("设定电子天平接口（RS232）参数：二号天平的通讯命令") << "OK";
        QTest::newRow("short title, long text")
                << QString::fromUtf8("提示")
                << QString::fromUtf8("软件上次由于非正常操作关闭，是否恢复数据库？");
        QTest::newRow("long title, long text")
                << QString::fromUtf8("含水率试验数据文件的备份与恢复（每日备份）")
                << QString::fromUtf8("参数未能保存，原来的参数文件保持不变。\r\n磁盘已满");
    }

    void titleIsShownWhole()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        Prompter::Message message;
        message.title = title;
        message.text = text;
        message.buttons = Prompter::Buttons::OkCancel;
        message.icon = Prompter::Icon::Warning;
        message.defaultAnswer = Prompter::Answer::Cancel;
        const std::unique_ptr<QMessageBox> box = QtPrompter::messageBox(message, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));

        // The title in the title bar's face, beside at least an icon and a close button, each as
        // wide as the bar is high.
        const int titleText =
                std::max(QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                                 .horizontalAdvance(title),
                         box->fontMetrics().horizontalAdvance(title));
        const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
        QVERIFY2(box->width() >= titleText + 3 * bar,
                 qPrintable(QStringLiteral("%1 wide, the title %2 and the bar %3 high")
                                    .arg(box->width())
                                    .arg(titleText)
                                    .arg(bar)));
        QVERIFY(box->width() >= QtPrompter::titleWidth(title, box.get()));
        QVERIFY(box->width() <= box->screen()->availableGeometry().width());

        // The message as asked, as plain text.
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QStringList captions;
        for (QAbstractButton *button : box->buttons())
            captions << button->text();
        captions.sort();
        QStringList expected = {QString::fromUtf8("确定"), QString::fromUtf8("取消")};
        expected.sort();
        QCOMPARE(captions, expected);
        QCOMPARE(box->defaultButton()->text(), QString::fromUtf8("取消"));
        QCOMPARE(box->windowIcon().cacheKey(), ProgramIcon::icon().cacheKey());
    }

    void iconHasEverySize()
    {
        const QIcon icon = ProgramIcon::icon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {256, 256}}));
        for (const QSize &size : icon.availableSizes()) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            // A drawing on a clear ground: its corners clear, its middle not.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(size.width() - 1, 0)), 0);
            QVERIFY(qAlpha(image.pixel(size.width() / 2, size.height() * 3 / 4)) > 200);
        }
    }

    void askAnswersTheButtonPressed_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press"); // a caption, or empty for the close box
        QTest::addColumn<int>("answer");
        using B = Prompter::Buttons;
        using A = Prompter::Answer;
        QTest::newRow("确定") << int(B::Ok) << QString::fromUtf8("确定") << int(A::Ok);
        QTest::newRow("确定 box closed") << int(B::Ok) << QString() << int(A::Ok);
        QTest::newRow("取消") << int(B::OkCancel) << QString::fromUtf8("取消") << int(A::Cancel);
        QTest::newRow("是") << int(B::YesNo) << QString::fromUtf8("是") << int(A::Yes);
        QTest::newRow("否") << int(B::YesNoCancel) << QString::fromUtf8("否") << int(A::No);
        QTest::newRow("是否取消 box closed") << int(B::YesNoCancel) << QString() << int(A::Cancel);
    }

    void askAnswersTheButtonPressed()
    {
        QFETCH(int, buttons);
        QFETCH(QString, press);
        QFETCH(int, answer);
        Prompter::Message message;
        message.title = QString::fromUtf8("提示");
        message.text = QString::fromUtf8("是否继续采样?");
        message.buttons = Prompter::Buttons(buttons);
        // The box is answered once it shows; after five seconds it is closed in any case, so that
        // no run waits on it.
        bool pressed = false;
        QTimer presser;
        presser.setInterval(20);
        connect(&presser, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            presser.stop();
            if (press.isEmpty()) {
                box->reject();
                pressed = true;
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == press) {
                    button->click();
                    pressed = true;
                    return;
                }
            }
            box->reject();
        });
        QTimer::singleShot(5000, this, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        presser.start();
        QtPrompter prompter;
        QCOMPARE(int(prompter.ask(message)), answer);
        QVERIFY(pressed);
    }

    void fileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        QTest::newRow("open") << false << "a.BH"
                              << "a.BH";
        QTest::newRow("save adds the default extension") << true << "out"
                                                         << "out.BH";
        QTest::newRow("save keeps a name's own extension") << true << "out.txt"
                                                           << "out.txt";
        QTest::newRow("cancelled") << false << ""
                                   << "";
    }

    // The dialog shows the request's title, starts in its folder with its one filter, and gives
    // the chosen file's full path.
    void fileDialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.BH"), "x");
        Prompter::FileRequest request;
        request.title = QString::fromUtf8(save ? "导出到" : "导入");
        request.directory = folder.path();
        request.filter = QString::fromUtf8("编号文件 (*.BH)");
        request.defaultExtension = QStringLiteral("BH");

        QString title;
        QStringList filters;
        QString directory;
        QTimer chooser;
        chooser.setInterval(20);
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            chooser.stop();
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            // The operator types the name and presses Enter.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTimer::singleShot(5000, this, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        chooser.start();
        QtPrompter prompter;
        const QString path = save ? prompter.saveFileName(request) : prompter.openFileName(request);
        QCOMPARE(path, chosen.isEmpty() ? QString() : folder.file(chosen));
        QCOMPARE(title, request.title);
        QCOMPARE(filters, QStringList{request.filter});
        QCOMPARE(directory, folder.path());
    }

    // With the windows' language installed as the program installs it, Qt's file dialog speaks
    // Chinese: its own labels, the filter as asked, and the list's kinds and dates. Last of the
    // tests: the language stays installed.
    void fileDialogSpeaksChinese()
    {
        QVERIFY(WindowLanguage::install());
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.BH"), "x");
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        const QDateTime written(QDate(2024, 3, 5), QTime(9, 5, 7));
        {
            QFile file(folder.file(QStringLiteral("a.BH")));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        Prompter::FileRequest request;
        request.title = QString::fromUtf8("导出到");
        request.directory = folder.path();
        request.filter = QString::fromUtf8("编号文件 (*.BH)");
        request.defaultExtension = QStringLiteral("BH");

        QString lookIn;
        QString fileType;
        QStringList shownFilters;
        QStringList fileRow;
        QStringList folderRow;
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
            if (!list || !list->model())
                return;
            // The folder is read in the background; the rows come when it is done.
            const QAbstractItemModel *model = list->model();
            const QModelIndex root = list->rootIndex();
            QStringList a;
            QStringList sub;
            for (int r = 0; r < model->rowCount(root); ++r) {
                QStringList row;
                for (int c = 0; c < 4; ++c)
                    row << model->index(r, c, root).data().toString();
                if (row.first() == QStringLiteral("a.BH"))
                    a = row;
                else if (row.first() == QStringLiteral("sub"))
                    sub = row;
            }
            if (a.isEmpty() || sub.isEmpty())
                return;
            reader.stop();
            fileRow = a;
            folderRow = sub;
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel")))
                lookIn = label->text();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileTypeLabel")))
                fileType = label->text();
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < types->count(); ++i)
                    shownFilters << types->itemText(i);
            }
            dialog->reject();
        });
        QTimer::singleShot(5000, this, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        reader.start();
        QtPrompter prompter;
        const QString chosen = prompter.saveFileName(request);
        pinCLocale();
        QCOMPARE(chosen, QString());
        QCOMPARE(lookIn, QString::fromUtf8("查找范围："));
        QCOMPARE(fileType, QString::fromUtf8("文件类型："));
        QCOMPARE(shownFilters, QStringList{QString::fromUtf8("编号文件 (*.BH)")});
        QCOMPARE(fileRow.at(1), QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(1));
        QCOMPARE(fileRow.at(3), QStringLiteral("2024/3/5 09:05"));
        QCOMPARE(folderRow.at(2), QString::fromUtf8("文件夹"));
    }
};

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
