/*
 * Implements the single shared state and its hand-over writers. Each writer sets only the fields
 * of its own step, so a later step overwrites what an earlier one chose.
 */
#include "TongYongBianLiang.h"

using namespace Qt::StringLiterals;

TongYongBianLiang &TongYongBianLiang::instance()
{
    // A function-local static: built on the first call and returned by every later one.
    static TongYongBianLiang state;
    return state;
}

// Assigning a default-built object returns every field to its initializer, the balances and
// GongChengML included.
void TongYongBianLiang::reset()
{
    *this = TongYongBianLiang();
}

QString TongYongBianLiang::originalState()
{
    return u"原始"_s;
}

QString TongYongBianLiang::modifiedState()
{
    return u"修改"_s;
}

void TongYongBianLiang::chooseKind(const QString &testKind)
{
    TestKind = testKind;
}

void TongYongBianLiang::chooseDataFile(const QString &path)
{
    DataPath = path;
}

void TongYongBianLiang::pickProject(int index, int count)
{
    MLIndex = index;
    GongChengIndex = index;
    GongChengCount = count;
}

void TongYongBianLiang::continueProject()
{
    IsNewGongCheng = false;
    IsCancelCaiYang = false;
    IsModify = false;
    GongChengState = originalState();
}

void TongYongBianLiang::modifyProject()
{
    IsNewGongCheng = false;
    IsCancelCaiYang = false;
    IsModify = true;
    GongChengState = modifiedState();
}

void TongYongBianLiang::cancelOpening()
{
    IsNewGongCheng = false;
    IsCancelCaiYang = true;
}

void TongYongBianLiang::beginNewProject()
{
    GongChengState = originalState();
    IsNewGongCheng = true;
    IsModify = false;
}

void TongYongBianLiang::beginNewProject(int index, int count)
{
    // The mode is set first, then the catalogue place is written from the arguments.
    beginNewProject();
    GongChengIndex = index;
    GongChengCount = count;
}

void TongYongBianLiang::projectAt(int index, int count)
{
    GongChengIndex = index;
    GongChengCount = count;
}

void TongYongBianLiang::continueAfterStore()
{
    IsModify = false;
    IsNewGongCheng = false;
}
