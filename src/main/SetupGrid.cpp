#include "SetupGrid.h"

#include "WindowLook.h"

#include <QHeaderView>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
namespace Texts {
const char *const names[SetupGrid::Rows] = {
        "参数",         "微机接口",   "QZR网卡口",    "波特率",       "奇偶校验允许",
        "奇偶类型",     "每帧停止位", "每帧数据位数", "数据符号位数", "有效数据位数",
        "数据单位位数", "通讯命令",   "采集精度",     "天平型号"};
const char *const notes[SetupGrid::Rows] = {"说明(请参考电子天平说明书赋值)",
                                            "1——COM1，2——COM2",
                                            "11～16(如没有配QZR智能接口请保留空格)",
                                            "传输波特率，例如9600。",
                                            "0——无奇偶校验，1——产生或校验奇偶位",
                                            "1——奇校验，2——偶校验",
                                            "1——1位，2——2位",
                                            "5～8位",
                                            "含空格位",
                                            "含小数点位",
                                            "含空格位",
                                            "",
                                            "",
                                            ""};
const char *const headings[3] = {"一号天平", "二号天平", "三号天平"};
} // namespace Texts

// Column widths and row height in twips.
constexpr int columnWidths[SetupGrid::Columns] = {1500, 1200, 1200, 1200, 4627};
constexpr int rowTwips = 300;
constexpr int modelListWidth = 2775;

int columnLeft(int column)
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += columnWidths[c];
    return x;
}
} // namespace

SetupGrid::SetupGrid(QWidget *parent)
    : QTableWidget(Rows, Columns, parent)
{
    setObjectName(QStringLiteral("Grid"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setGeometry(twipsRect(0, 0, 9825, 4300));
}

void SetupGrid::ChuShiHuaMe()
{
    // The grey of the grid's fixed row and column.
    const QColor fixedCells(212, 208, 200);
    auto put = [this, &fixedCells](int row, int column, const char *text, bool fixed) {
        auto *item = new QTableWidgetItem(QString::fromUtf8(text));
        if (fixed)
            item->setBackground(fixedCells);
        setItem(row, column, item);
    };
    for (int row = 0; row < Rows; ++row) {
        put(row, 0, Texts::names[row], true);
        put(row, 4, Texts::notes[row], row == 0);
        setRowHeight(row, twips(rowTwips));
    }
    for (int b = 0; b < 3; ++b)
        put(0, b + 1, Texts::headings[b], true);
    for (int c = 0; c < Columns; ++c)
        setColumnWidth(c, twips(columnWidths[c]));
}

QRect SetupGrid::cellRect(int row, int column)
{
    return twipsRect(columnLeft(column), row * rowTwips, columnWidths[column], rowTwips)
            .adjusted(0, 0, -1, -1);
}

QRect SetupGrid::modelListRect(int balance)
{
    return twipsRect(columnLeft(1) + (balance - 1) * modelListWidth, ModelRow * rowTwips,
                     modelListWidth, rowTwips)
            .adjusted(0, 0, -1, -1);
}
