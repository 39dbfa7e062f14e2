#include "TongYongBianLiang.h"

TongYongBianLiang &TongYongBianLiang::instance()
{
    static TongYongBianLiang state;
    return state;
}

void TongYongBianLiang::reset()
{
    *this = TongYongBianLiang();
}
