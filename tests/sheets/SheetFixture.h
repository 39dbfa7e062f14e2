#pragma once

#include "SheetModel.h"
#include "TongYongBianLiang.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// A sheet model of one kind over a state of its own, opened as a new project or with a loaded
// project, recording the focus moves and key presses the model sends.
struct SheetFixture
{
    enum class Open { New, Continue, Modify };

    TongYongBianLiang state;
    std::unique_ptr<SheetModel> model;
    QList<int> focusMoves;
    int tabs = 0;
    int ends = 0;
    QStringList mirrors;
    QList<int> requests;
    bool connected = false;

    explicit SheetFixture(int kind = 0)
    {
        state.reset();
        model = std::make_unique<SheetModel>(kind, state);
        model->setConnectedCheck([this] { return connected; });
        QObject::connect(model.get(), &SheetModel::focusRequested,
                         [this](int field) { focusMoves << field; });
        QObject::connect(model.get(), &SheetModel::tabRequested, [this] { ++tabs; });
        QObject::connect(model.get(), &SheetModel::endRequested, [this] { ++ends; });
        QObject::connect(model.get(), &SheetModel::mirrored,
                         [this](const QString &text) { mirrors << text; });
        QObject::connect(model.get(), &SheetModel::weighingRequested,
                         [this](int cell) { requests << cell; });
    }

    void openNew()
    {
        state.IsNewGongCheng = true;
        state.IsModify = false;
        model->loadNew(QStringLiteral("2024/3/5"));
        model->gotFocus(SheetField::GCBHText);
    }

    // A stored project of `samples` groups: sample number "S<n>", box "B<n>", wet mass "<n>.00"
    // on the first row of group n (counted from 1).
    void openStored(int samples, Open open = Open::Continue, int parallelIndex = 5)
    {
        state.IsNewGongCheng = false;
        state.IsModify = open == Open::Modify;
        model->beginLoad();
        for (int g = 0; g < samples; ++g) {
            SJItem &item = model->table().at(g, 0);
            item.SampleNo = QStringLiteral("S%1").arg(g + 1);
            item.BoxNo = QStringLiteral("B%1").arg(g + 1);
            item.WetMass = QStringLiteral("%1.00").arg(g + 1);
        }
        model->loadExisting(
                {QStringLiteral("P1"), QStringLiteral("2024/3/5"), samples + 1, parallelIndex});
        model->gotFocus(SheetField::GCBHText);
    }

    // The operator puts the focus into cell i and types text after what it holds.
    void type(int i, const QString &text)
    {
        model->gotFocus(SheetField::cellField(i));
        model->editCell(i, model->cell(i).text + text);
    }

    QString cellText(int i) const { return model->cell(i).text; }
    // The table's field of group g for the row and column of cell i.
    QString tableText(int g, int i) const
    {
        const SJItem &item = model->table().at(g, (i % 30) / 5);
        switch (i % 5) {
        case 0:
            return item.SampleNo;
        case 1:
            return item.BoxNo;
        case 2:
            return item.Depth;
        case 3:
            return item.WetMass;
        default:
            return item.DryMass;
        }
    }
    QStringList labels() const
    {
        return {model->serialLabel(0), model->serialLabel(1), model->serialLabel(2)};
    }
    // Every focus move the model made went to one of the 90 cells.
    bool focusMovesInside() const
    {
        for (const int field : focusMoves) {
            if (!SheetField::isCell(field))
                return false;
        }
        return true;
    }
    bool tableHolds(const QString &text) const
    {
        for (int g = 0; g < SJTable::Groups; ++g) {
            for (int r = 0; r < SJTable::Rows; ++r) {
                const SJItem &item = model->table().at(g, r);
                for (const QString *f :
                     {&item.SampleNo, &item.BoxNo, &item.Depth, &item.WetMass, &item.DryMass}) {
                    if (*f == text)
                        return true;
                }
            }
        }
        return false;
    }
};
