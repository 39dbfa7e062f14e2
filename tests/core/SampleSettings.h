#pragma once

#include "AnotherFile.h"
#include "ConfigFile.h"

// Settings as the settings dialog itself writes them: balance 1 a German 1% balance on COM1,
// channel 13; balance 2 a ShenYang balance on COM4, channel 11; balance 3 a custom model on COM2,
// channel 16, whose Another3.set is customOfBalance3().
inline ConfigFile consistentConfig()
{
    ConfigFile config;
    config.balances[0].positions = {0, 2, 1, 0, 0, 2, 0};
    config.balances[0].texts = {"1200", "3", "7", "3", "27,80", QString::fromUtf8("备用")};
    config.balances[1].positions = {3, 0, 1, 1, 0, 2, 0};
    config.balances[1].texts = {"2400", "6", "7", "3", "3", ""};
    config.balances[2].positions = {1, 5, 0, 0, 1, 3, 1};
    config.balances[2].texts = {"9600", "3", "8", "3", "80,13,10", ""};
    config.models = {1, 3, 9};
    return config;
}

// A Config.set with balance 1 asking with ESC P on COM3, card channel 16, 1200,o,7,1; balance 2 a
// continuous balance on COM2, channel 11; balance 3 without a port.
inline ConfigFile mixedConfig()
{
    ConfigFile config;
    config.balances[0].positions = {2, 5, 1, 0, 0, 2, 0};
    config.balances[0].texts = {"1200", "3", "7", "3", "27,80", ""};
    config.balances[1].positions = {1, 0, 0, 0, 0, 3, 0};
    config.balances[1].texts = {"1200", "5", "8", "4", "", ""};
    config.balances[2].positions = {-1, 2, 0, 0, 0, 3, 0};
    config.balances[2].texts = {"600", "3", "7", "3", "27,112", ""};
    config.models = {1, 6, 0};
    return config;
}

inline AnotherFile customOfBalance3()
{
    AnotherFile model;
    model.texts = {" 9600 ", "3", "8", "3", "80,13,10"};
    model.positions = {0, 0, 1, 3, 1};
    return model;
}
