#pragma once

#include <QString>

// The texts of the project selection window: caption, buttons, grid headings and messages.
namespace SelectTexts {

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

inline QString caption()
{
    return u("请选择或新建工程");
}
inline QString deleteProject()
{
    return u("删除");
}
inline QString newProject()
{
    return u("新建");
}
inline const char *const headings[7] = {"序号",         "工程编号", "采样日期", "土样个数",
                                        "平行土样个数", "实验类型", "工程状态"};

inline QString prompt()
{
    return u("提示");
}
inline QString error()
{
    return u("错误");
}
inline QString notThisKind(const QString &testKind)
{
    return u("您选择的不是") + testKind + u("库，请选择") + testKind + u("库。");
}
inline QString notConnected()
{
    return u("选择的天平未联机！");
}
inline QString chooseProject()
{
    return u("请选择一个工程");
}
inline QString confirmDelete()
{
    return u("是否确定删除此工程？");
}
inline QString confirmDeleteAgain()
{
    return u("此工程删除后将不可恢复，是否确定要删除此工程？");
}
// The data file no longer holds the chosen row's project at that row (changed by another program,
// a restore or a copy since the catalogue was read): nothing was deleted.
inline QString catalogueChanged()
{
    return u("工程目录已改变，没有删除工程。请重新选择要删除的工程。");
}
// The project is gone from the data file, but the file's flush to the disk could not be
// confirmed; why follows.
inline QString deletedUnconfirmed()
{
    return u("工程已删除，但无法确认数据已存入磁盘：\r\n%1");
}

} // namespace SelectTexts
