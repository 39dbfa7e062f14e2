#pragma once

#include "BalanceSettings.h"

#include <QString>

#include <array>

// One entry of a balance's model list: the ten settings that depend on the make of the balance.
struct BalanceModel
{
    QString name;        // the list entry, "美国双杰兄弟"
    QString routine;     // the preset that applies it, "USAShuangJie"
    bool custom = false; // "自定义...": the values come from the balance's AnotherN.set

    QString baudRate;
    QString signWidth;
    QString numberWidth;
    QString unitWidth;
    QString commandCodes; // decimal character codes joined by ",", empty: sends continuously

    // Positions in the settings lists (see ConfigFile::valueOf).
    int parityEnabled = 0;
    int parityType = 0;
    int stopBits = 0;
    int dataBits = 0;
    int precision = 0;

    // The settings with this model's ten fields put in; port, card channel and the reserved text
    // stay. A custom model changes nothing.
    BalanceSettings appliedTo(BalanceSettings settings) const;
    // Sign, number and unit width together: the characters of one frame without its line end.
    int frameLength() const;
};

// The model list every balance offers: nine built-in balances and the custom model last.
class BalanceModels
{
public:
    static constexpr int Count = 10;
    static constexpr int CustomPosition = 9;

    static const std::array<BalanceModel, Count> &all();
    // The model at a list position; nullptr outside 0..9.
    static const BalanceModel *at(int position);
};
