#include "HeHaoTable.h"

#include "TestDataFile.h"

QString HeHaoTable::placeholder()
{
    return QString::fromUtf8("请在此处输入盒号");
}

HeHaoTable::HeHaoTable()
    : m_texts(Groups * Rows, placeholder())
{}

void HeHaoTable::FillHeHao(const QString &text)
{
    m_texts.fill(text);
}

QString &HeHaoTable::at(int group, int row)
{
    return m_texts[group * Rows + row];
}

const QString &HeHaoTable::at(int group, int row) const
{
    return m_texts.at(group * Rows + row);
}

QString HeHaoTable::boxNumber(const QString &text)
{
    const QString box = TestDataFile::cleanField(text);
    return box == placeholder() ? QString() : box;
}

int HeHaoTable::boxedRow(int group) const
{
    for (int row = 0; row < Rows; ++row) {
        if (!boxNumber(at(group, row)).isEmpty())
            return row;
    }
    return -1;
}
