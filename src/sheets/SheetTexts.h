#pragma once

#include <QString>

// The texts a sheet shows besides those of its kind: field captions, tool tips, button captions
// and messages.
namespace SheetTexts {

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

inline QString projectNumber()
{
    return u("工程编号：");
}
inline QString testDate()
{
    return u("试验日期：");
}
inline QString parallelCountTip()
{
    return u("平行试验土样个数");
}
inline QString store()
{
    return u("存入数据库");
}
inline QString addOne()
{
    return u("编号自加一");
}
inline QString deleteSample()
{
    return u("删除");
}
inline QString prompt()
{
    return u("提示");
}
inline QString error()
{
    return u("错误");
}
inline QString chooseProject()
{
    return u("请选择一个工程");
}
inline QString storeWait()
{
    return u("入库可能需要较长时间，请耐心等待。");
}
inline QString stored()
{
    return u("已入库");
}
inline QString askExit()
{
    return u("是否退出？单击“是”，退出。单击“否”，不退出。");
}
inline QString dataChanged()
{
    return u("数据已修改,是否保存？");
}
inline QString askDeleteSample()
{
    return u("是否确定删除此土样？");
}
inline QString warnDeleteSample()
{
    return u("此土样删除后将不可恢复，是否确定要删除此土样？");
}
inline QString remindSave()
{
    return u("您已经5分钟没有保存数据，是否现在保存？");
}
// The store failed; what failed follows. The sheet keeps its data.
inline QString storeFailed()
{
    return u("数据未能入库：\r\n%1");
}
// The group after the most samples a project may hold has data: the maximum and that group.
inline QString tooManySamples()
{
    return u("一个工程最多可存%1个土样，第%2组的数据无法入库。请清除这组数据后再存入数据库。");
}
// The focused group was never stored, so there is no sample of the project to delete.
inline QString sampleNotStored()
{
    return u("此土样尚未入库，不能删除。");
}
// The deletion failed; why follows.
inline QString deleteFailed()
{
    return u("土样未能删除：\r\n%1");
}
// The caption of the density sheet's tick box that marks a group for the water-content file.
inline QString saveToWaterContent()
{
    return u("将此土样保存到含水量数据库中");
}
// The density store wrote its own file, but its marked groups did not reach the water-content
// file; why follows.
inline QString transferFailed()
{
    return u("标记的土样未能存入含水量数据库WHSSJ.KU：\r\n%1");
}
// The marked groups reached the water-content file, but its flush to the disk could not be
// confirmed; why follows.
inline QString transferUnconfirmed()
{
    return u("标记的土样已存入含水量数据库WHSSJ.KU，但无法确认已存入磁盘：\r\n%1");
}
// The project is in the data file, but the file's flush to the disk could not be confirmed; why
// follows.
inline QString storedUnconfirmed()
{
    return u("工程已入库，但无法确认数据已存入磁盘：\r\n%1");
}
// A project stored again whose earlier copy was not in the data file any more (changed by another
// program, a restore or a copy since the sheet read it).
inline QString earlierCopyMissing()
{
    return u("数据库中找不到本工程原来的数据，没有删除其他工程。");
}
// The project chosen in the project list is no longer in the data file as the list showed it
// (changed by another program, a restore or a copy since the list was read): nothing was opened.
inline QString catalogueChanged()
{
    return u("工程目录已改变，没有打开工程。请重新选择要打开的工程。");
}
// The project or the sample to delete is not where the sheet read it in the data file.
inline QString sampleChanged()
{
    return u("数据库已被改变，此土样未删除。请关闭后重新打开本工程。");
}
// The sample is gone from the data file, but the file's flush to the disk could not be confirmed;
// why follows.
inline QString deletedUnconfirmed()
{
    return u("土样已删除，但无法确认数据已存入磁盘：\r\n%1");
}
// The balance's port could not be opened or written, or its device went away while a weighing
// was awaited: the COM number, the error number and the port's description.
inline QString portProblem()
{
    return u("天平串口COM%1无法读取数据，错误编号:%2\r\n%3");
}

} // namespace SheetTexts
