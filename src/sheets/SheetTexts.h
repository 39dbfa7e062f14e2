#pragma once

#include <QString>

// The texts the sheet window shows besides those of its kind: field captions, tool tips, button
// captions and messages.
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
// The project state of a project weighed for the first time or continued.
inline QString originalState()
{
    return u("原始");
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
// The balance's port could not be opened or written, or its device went away while a weighing
// was awaited: the COM number, the error number and the port's description.
inline QString portProblem()
{
    return u("天平串口COM%1无法读取数据，错误编号:%2\r\n%3");
}

} // namespace SheetTexts
